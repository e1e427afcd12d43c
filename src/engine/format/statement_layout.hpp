#pragma once
// The layout of one statement from its segments: a range that fits stays on
// one line; otherwise one of its outermost bracket pairs is opened, the
// contents going on lines one step deeper, cut at their delimiters of highest
// priority (comprehension parts, commas, conditionals, or, and, adjacent
// strings, comparisons, arithmetic). Only line breaks and indentation change:
// no segment is added, dropped or moved. Layouts are memoised per statement by
// (indentation, range, tag), so each range is laid out once.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/format/segments.hpp"

namespace qm {

using Lines = std::vector<std::string>;

// The priority of a split point; higher priorities are cut first.
enum class DelimiterPriority : std::uint32_t {
  Arithmetic = 8,
  Comparison = 10,
  ImplicitConcat = 12,
  And = 13,
  Or = 14,
  Conditional = 16,
  Comma = 18,
  ComprehensionFor = 20,
};

struct LayoutKey {
  std::string indent;
  std::size_t start = 0;
  std::size_t end = 0;
  std::uint8_t tag = 0;  // 0 delimiter split, 1 layout, 2 layout of a block header
  friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
};

struct LayoutKeyHash {
  std::size_t operator()(const LayoutKey& k) const noexcept;
};

using LayoutMemo = std::unordered_map<LayoutKey, std::optional<Lines>, LayoutKeyHash>;

// The layout guard of a statement per unit of its size (its segments plus its
// bytes). The layout's work grows with the statement's size times the number
// of bracket pairs whose gap fits on a line, so chains of any length a person
// writes stay far below it; only a pathological statement (a run of tiny pairs
// around one enormous unbreakable token) reaches it and is left as it was.
inline constexpr std::uint64_t LAYOUT_WORK_PER_UNIT = 512;

// The layout of one statement. `work` counts the layout's steps (segments and
// bytes handled, table entries, scans); once it passes `budget` every step
// gives up at once and the statement is left as it was.
struct LayoutContext {
  std::span<const Segment> segments;
  std::uint64_t width = 0;
  bool hug = false;
  LayoutMemo memo;
  std::uint64_t work = 0;
  std::uint64_t budget = UINT64_MAX;
  // The segments' characters and spaces summed from the first, so that the
  // width of any joined range is found in constant time (filled on first use).
  std::vector<std::uint64_t> chars_before{};
  std::vector<std::uint64_t> spaces_before{};

  // Adds `units` to the work; false once the budget is spent.
  bool spend(std::uint64_t units) {
    work += units;
    return work <= budget;
  }
  bool exhausted() const { return work > budget; }
  // The width of join_segments of the segments [start, end).
  std::uint64_t joined_width(std::size_t start, std::size_t end);
};

// Whether an operator after `before` is a binary one (or `not in`, `is not`):
// `before` closes a bracket or is a name, number or string, but no keyword
// other than False, True and None.
bool follows_operand(const Segment& before);

// The segments' texts, one space before each segment (but the first) whose
// space_before is set.
std::string join_segments(std::span<const Segment> segments);

// The bracket pairs at the range's smallest depth, as (open, close) indexes
// into the range, in the order of their opening brackets.
std::vector<std::pair<std::size_t, std::size_t>> outermost_bracket_pairs(std::span<const Segment> segments);

// The pair (open, close) of the range [start, end) narrowed to a non-empty
// inner pair that fills it (after any operators such as "*").
std::pair<std::size_t, std::size_t> hug_narrow(LayoutContext& context, std::size_t start, std::size_t end,
                                               std::size_t open, std::size_t close);

// The lines of the segments [start, end) at `indent`, or none when no layout
// is narrower than the one-line form. A range that does not fit opens one of
// its outermost bracket pairs, the text before it (the head) and after it (the
// tail) laid out again the same way: of the candidates, the one with the
// fewest lines that fits wins, or else the narrowest; a block header (def,
// class, if, ...) tries its pairs from the first, anything else from the last,
// and the first tried wins a tie. The choice is found from tables of the best
// layout of every head and tail, built in one sweep over the pairs, so a chain
// of n pairs costs about n times the pairs whose gap fits on a line.
std::optional<Lines> layout_statement(LayoutContext& context, std::size_t start, std::size_t end,
                                      const std::string& indent, bool header);

// The contents of a bracket pair laid out at `indent`, cut at the delimiters
// of highest priority; never empty.
Lines split_at_delimiters(LayoutContext& context, std::size_t start, std::size_t end, const std::string& indent);

}  // namespace qm
