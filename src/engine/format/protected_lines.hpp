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

// A set of 1-based line numbers: one flag per line up to the largest held.
class LineSet {
 public:
  // `lines`: the number of lines expected (the set grows past it as needed).
  explicit LineSet(std::size_t lines = 0) : flags_(lines + 2, 0) {}
  void insert(std::uint64_t line) {
    if (line >= flags_.size()) flags_.resize(std::max<std::uint64_t>(line + 1, 2 * flags_.size()), 0);
    flags_[line] = 1;
  }
  bool contains(std::uint64_t line) const noexcept { return line < flags_.size() && flags_[line] != 0; }
  // The lines held, ascending.
  std::vector<std::uint32_t> sorted() const;

 private:
  std::vector<std::uint8_t> flags_;
};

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
