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

// The layout budget of a statement per unit of its size (its segments plus its
// bytes). Over the standard libraries no statement needs more than about 120
// at any width; a run of many bracket pairs at one depth would need work that
// grows with the fourth power of its length.
inline constexpr std::uint64_t LAYOUT_WORK_PER_UNIT = 512;

// The layout of one statement. Opening one pair of a run of k pairs at one
// depth (a call chain f(a)(b)(c)..., a method chain) lays out every prefix and
// suffix of the run, and those again: polynomial work. `work` counts the
// segments and bytes handled; once it passes `budget` every layout step gives
// up at once and the statement is left as it was.
struct LayoutContext {
  std::span<const Segment> segments;
  std::uint64_t width = 0;
  bool hug = false;
  LayoutMemo memo;
  std::uint64_t work = 0;
  std::uint64_t budget = UINT64_MAX;

  // Adds `units` to the work; false once the budget is spent.
  bool spend(std::uint64_t units) {
    work += units;
    return work <= budget;
  }
  bool exhausted() const { return work > budget; }
};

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
// is narrower than the one-line form. A block header (def, class, if, ...)
// tries its pairs from the first, anything else from the last.
std::optional<Lines> layout_statement(LayoutContext& context, std::size_t start, std::size_t end,
                                      const std::string& indent, bool header);

// The contents of a bracket pair laid out at `indent`, cut at the delimiters
// of highest priority; never empty.
Lines split_at_delimiters(LayoutContext& context, std::size_t start, std::size_t end, const std::string& indent);

}  // namespace qm
