#pragma once
// The positions of the operators that the syntax tree confirms: the "=" of
// assignments, augmented-assignment operators, ":=", binary operators and
// comparisons. The same characters elsewhere (keyword arguments, defaults,
// unary operators, unpacking, slices, annotations, "->", "and", "or", "not")
// are not operators of this kind and are never recorded.

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "parser/ast/node.hpp"
#include "engine/format/format_tokens.hpp"

namespace qm {

// The starts of the recorded operators. They are recorded in any order and
// sorted once, on the first look-up; the layout pass then reads them in order
// with a cursor.
class OperatorPositions {
 public:
  void insert(TokenStart start) {
    starts_.push_back(start);
    sorted_ = false;
  }
  bool empty() const noexcept { return starts_.empty(); }
  // The distinct starts.
  std::size_t size() const { return sorted().size(); }
  bool contains(TokenStart start) const { return std::ranges::binary_search(sorted(), start); }
  // The distinct starts, ascending.
  const std::vector<TokenStart>& sorted() const;

 private:
  mutable std::vector<TokenStart> starts_;
  mutable bool sorted_ = true;
};

// Looks up starts in ascending order in constant amortised time.
class OperatorCursor {
 public:
  explicit OperatorCursor(const OperatorPositions& positions) : starts_(positions.sorted()) {}
  // Whether `start` is recorded; each call's start is at or after the last one's.
  bool contains(TokenStart start) {
    while (next_ < starts_.size() && starts_[next_] < start) ++next_;
    return next_ < starts_.size() && starts_[next_] == start;
  }

 private:
  const std::vector<TokenStart>& starts_;
  std::size_t next_ = 0;
};

// An operator to look for: its text (words split at spaces) among the tokens
// that start between the end of one operand and the start of the next, both
// as character positions.
struct OperatorRequest {
  TokenStart after;
  TokenStart before;
  std::string_view op;  // one of the fixed operator texts
};

// The walk's context for one module: the requests it makes, found among the
// module's tokens afterwards, so that the tree and the tokens need not be
// held at once.
class OperatorCollector {
 public:
  // `lines`: the module's text cut at every "\n" (FormatTokens::lines).
  explicit OperatorCollector(const std::vector<std::string_view>& lines);
  // The character column of a byte column of a line (a cut inside a character
  // counts the whole line; a line outside the text reads as empty).
  std::uint32_t char_column(std::uint32_t line, std::uint32_t byte_col);
  // Records a request for the tokens spelling `op` between the end of `a` and
  // the start of `b`.
  void record_between(const Loc& a, const Loc& b, std::string_view op);
  // The positions of the requested operators among the tokens of the same
  // text; the requests are used up.
  OperatorPositions resolve(const FormatTokens& tokens);
  // Tokens examined between operands so far (the work of resolve, for tests).
  std::uint64_t tokens_examined() const noexcept { return examined_; }

 private:
  const std::vector<std::string_view>& lines_;
  std::vector<OperatorRequest> requests_;
  // Character offsets of each byte of a non-ASCII line, built on first use.
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> char_offsets_;
  std::vector<std::int8_t> ascii_;  // per line: -1 unknown, 0 no, 1 yes
  std::uint64_t examined_ = 0;
};

// Records the operators of a module's statements, nested statements included,
// in the context.
void collect_operator_positions(OperatorCollector& context, NodeList<Stmt*> body);

// The source text of a binary or comparison operator ("+", "is not", ...), and
// of the augmented assignment of a binary operator ("+=").
std::string_view binary_operator_text(BinaryOperator op);
std::string_view augmented_operator_text(BinaryOperator op);
std::string_view compare_operator_text(CmpOperator op);

}  // namespace qm
