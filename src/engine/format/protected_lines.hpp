#pragma once
// The lines that no formatting pass may change (comment lines, lines of
// multi-line strings, of f-strings and t-strings, "fmt: off" regions and "fmt:
// skip" lines, backslash continuations and the lines after them), and the
// classification of type comments.

#include <cstdint>
#include <string_view>
#include <unordered_set>

#include "parser/ast/node.hpp"
#include "engine/format/format_tokens.hpp"
#include "engine/source/unicode_classes.hpp"

namespace qm {

using LineSet = std::unordered_set<std::uint32_t>;

// What a comment says about types: "# type: ignore..." (a type-ignore comment),
// another "# type:" comment, or no type comment.
enum class TypeComment : std::uint8_t { Other = 0, Ignore = 1, None = 2 };
TypeComment classify_type_comment(std::string_view comment);

// A formatting directive of a comment ("# fmt: off", "#fmt:on", "# x # fmt: skip").
enum class FormatDirective : std::uint8_t { None, Off, On, Skip };
FormatDirective comment_directive(std::string_view comment);

// The protected lines of a text given its tokens and module. With
// `string_expressions`, every line of an f-string or t-string expression is
// protected too.
LineSet protected_lines(const FormatTokens& tokens, NodeList<Stmt*> body, bool string_expressions);

}  // namespace qm
