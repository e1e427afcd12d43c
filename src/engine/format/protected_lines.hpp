#pragma once
// The lines that no formatting pass may change (comment lines, lines of
// multi-line strings, of f-strings and t-strings, "fmt: off" regions and "fmt:
// skip" lines, backslash continuations and the lines after them), and the
// classification of type comments.

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "parser/ast/node.hpp"
#include "engine/format/format_tokens.hpp"
#include "engine/source/unicode_classes.hpp"

namespace qm {

// What a comment says about types: "# type: ignore..." (a type-ignore comment),
// another "# type:" comment, or no type comment.
enum class TypeComment : std::uint8_t { Other = 0, Ignore = 1, None = 2 };
TypeComment classify_type_comment(std::string_view comment);

// A formatting directive of a comment ("# fmt: off", "#fmt:on", "# x # fmt: skip").
enum class FormatDirective : std::uint8_t { None, Off, On, Skip };
FormatDirective comment_directive(std::string_view comment);

// The lines of the f-string and t-string expressions of a module, each from
// its first line to its last.
LineSet string_expression_lines(NodeList<Stmt*> body);

// The protected lines of a text given its tokens and, when given, the lines of
// its string expressions, which are protected too.
LineSet protected_lines(const FormatTokens& tokens, const LineSet* string_lines);

// The protected lines of a text given its tokens and module. With
// `string_expressions`, every line of an f-string or t-string expression is
// protected too.
LineSet protected_lines(const FormatTokens& tokens, NodeList<Stmt*> body, bool string_expressions);

// The same for a reading that holds tokens, with the string expressions' lines
// that it holds or that its module gives.
LineSet protected_lines(const ParsedText& reading, bool string_expressions);

}  // namespace qm
