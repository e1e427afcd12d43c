#include "engine/format/statement_layout.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string_view>
#include <unordered_map>

#include "support/internal_failure.hpp"
#include "engine/format/bound_commas.hpp"
#include "engine/format/line_measures.hpp"
#include "lexer/token.hpp"
#include "support/work_counter.hpp"

namespace qm {

namespace {

// The layout's work (LayoutContext::work) of every statement laid out.
WorkCounter STATEMENT_LAYOUT_STEPS("statement layout steps");

constexpr std::string_view INDENT_UNIT = "    ";

// Whether the text is one of the lexer's hard keywords but False, None and True
// (the words that stand as values): an operator after one of them is unary or
// the second word of a two-word operator.
bool blocks_operator(std::string_view text) {
  const std::uint8_t code = keyword_code(text);
  return is_hard_keyword(code) && code != code_of(KeywordCode::False) && code != code_of(KeywordCode::None) &&
         code != code_of(KeywordCode::True);
}

constexpr std::array<std::string_view, 9> COMPARISONS = {"not", "in", "is", "==", "!=", "<=", ">=", "<", ">"};
constexpr std::array<std::string_view, 13> ARITHMETIC = {"+", "-", "*",  "/",  "%",  "@", "&",
                                                          "|", "^", "//", "**", "<<", ">>"};

template <std::size_t N>
bool one_of(std::string_view text, const std::array<std::string_view, N>& words) {
  return std::ranges::find(words, text) != words.end();
}

bool fits(const LayoutContext& context, std::string_view line) { return char_count(line) <= context.width; }

std::string join_range(LayoutContext& context, std::size_t start, std::size_t end) {
  std::string joined = join_segments(context.segments.subspan(start, end - start));
  context.spend(end - start + joined.size());
  return joined;
}

// The lines' count and bytes, the cost of copying them.
std::uint64_t size_of(const Lines& lines) {
  std::uint64_t size = lines.size();
  for (const std::string& line : lines) size += line.size();
  return size;
}

void append(Lines& to, const Lines& from) { to.insert(to.end(), from.begin(), from.end()); }

// The priority of each candidate split point of the range (segments at the
// smallest depth), or none.
std::map<std::uint32_t, std::vector<std::size_t>, std::greater<>> split_points(LayoutContext& context,
                                                                               std::size_t start, std::size_t end) {
  context.spend(end - start);
  std::span<const Segment> range = context.segments.subspan(start, end - start);
  std::uint64_t m = UINT64_MAX;
  for (const Segment& s : range) m = std::min(m, s.depth);
  std::optional<std::size_t> first_for;
  for (std::size_t i = 0; i < range.size(); ++i) {
    if (range[i].depth == m && range[i].text == "for") {
      first_for = i;
      break;
    }
  }
  std::map<std::uint32_t, std::vector<std::size_t>, std::greater<>> points;
  BoundCommas bound;
  std::optional<std::size_t> async_for;  // the index of an `async` that took a comprehension priority
  for (std::size_t i = 0; i < range.size(); ++i) {
    const Segment& s = range[i];
    if (s.depth != m) continue;
    const std::string_view text = s.text;
    std::optional<DelimiterPriority> priority;
    const bool cuttable = bound.cuttable_comma(text);
    if (s.kind == SegmentKind::Comma) {
      if (cuttable) priority = DelimiterPriority::Comma;
    } else if (text == "lambda" || text == ":" || i == 0) {
      // never a split point
    } else if (text == "if") {
      priority = first_for && *first_for < i ? DelimiterPriority::ComprehensionFor : DelimiterPriority::Conditional;
    } else if (text == "or") {
      priority = DelimiterPriority::Or;
    } else if (text == "for") {
      if (!(async_for && *async_for + 1 == i)) priority = DelimiterPriority::ComprehensionFor;
    } else if (text == "and") {
      priority = DelimiterPriority::And;
    } else if (text == "else") {
      priority = DelimiterPriority::Conditional;
    } else if (text == "async" && i + 1 < range.size() && range[i + 1].text == "for") {
      priority = DelimiterPriority::ComprehensionFor;
      async_for = i;
    } else {
      const Segment& before = range[i - 1];
      if (s.kind == SegmentKind::StringAtom && before.kind == SegmentKind::StringAtom) {
        priority = DelimiterPriority::ImplicitConcat;
      } else if (follows_operand(before)) {
        if (one_of(text, COMPARISONS)) {
          priority = DelimiterPriority::Comparison;
        } else if (one_of(text, ARITHMETIC)) {
          priority = DelimiterPriority::Arithmetic;
        }
      }
    }
    if (priority) points[static_cast<std::uint32_t>(*priority)].push_back(i);
  }
  return points;
}

}  // namespace

bool follows_operand(const Segment& before) {
  return (before.kind == SegmentKind::CloseBracket || before.kind == SegmentKind::Atom ||
          before.kind == SegmentKind::StringAtom) &&
         !blocks_operator(before.text);
}

std::size_t LayoutKeyHash::operator()(const LayoutKey& k) const noexcept {
  std::size_t h = std::hash<std::string>{}(k.indent);
  for (std::size_t v : {k.start, k.end, static_cast<std::size_t>(k.tag)}) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  }
  return h;
}

std::string join_segments(std::span<const Segment> segments) {
  std::string out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0 && segments[i].space_before != 0) out += ' ';
    out += segments[i].text;
  }
  return out;
}

std::vector<std::pair<std::size_t, std::size_t>> outermost_bracket_pairs(std::span<const Segment> segments) {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  if (segments.empty()) return pairs;
  std::uint64_t m = UINT64_MAX;
  for (const Segment& s : segments) m = std::min(m, s.depth);
  constexpr std::size_t NONE = SIZE_MAX;
  std::size_t open = NONE;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Segment& s = segments[i];
    if (s.kind == SegmentKind::OpenBracket && s.depth == m) {
      open = i;
    } else if (s.kind == SegmentKind::CloseBracket && s.depth == m + 1 && open != NONE) {
      pairs.emplace_back(open, i);
      open = NONE;
    }
  }
  return pairs;
}

std::pair<std::size_t, std::size_t> hug_narrow(LayoutContext& context, std::size_t start, std::size_t end,
                                               std::size_t open, std::size_t close) {
  // Narrowing goes one pair deeper each round; a loop keeps the stack flat.
  (void)end;
  for (;;) {
    if (!context.spend(close - open)) return {open, close};
    std::size_t e = open + 1;
    while (e < close && context.segments[start + e].kind == SegmentKind::Operator) ++e;
    if (e >= close || context.segments[start + e].kind != SegmentKind::OpenBracket) return {open, close};
    auto inner = outermost_bracket_pairs(context.segments.subspan(start + e, close - e));
    if (inner.size() != 1 || inner[0].first != 0 || e + inner[0].second != close - 1 ||
        inner[0].second <= inner[0].first + 1) {
      return {open, close};
    }
    open = e;
    close = close - 1;
  }
}

namespace {

// The lines of a range that has no layout within the width.
constexpr std::uint64_t NO_FIT = UINT64_MAX;

// One outermost bracket pair of a range that does not fit (narrowed with
// hug): its brackets and its laid-out contents with their measures.
struct OpenedPair {
  std::size_t open = 0;   // segment index of the opening bracket
  std::size_t close = 0;  // and of the closing bracket
  Lines body;
  std::uint64_t last_width = 0;  // of the body's last line
  std::uint64_t over = 0;        // the body's width when it does not fit, else 0
};

// A stack of pairs by which the least of max(key, gap) over all pairs pushed
// is found in logarithmic time. The queries' boundaries lie beyond the pairs,
// on the side of the later pushes, so a pair's gap is never smaller than that
// of a pair pushed after it; a pair is dropped once a later one has no greater
// key. Along the stack the keys then grow while the gaps of any one query
// shrink, and the least is where they cross.
struct LeastOver {
  std::vector<std::size_t> pairs;
  std::vector<std::uint64_t> keys;

  void push(std::size_t pair, std::uint64_t key) {
    while (!keys.empty() && keys.back() >= key) {
      keys.pop_back();
      pairs.pop_back();
    }
    pairs.push_back(pair);
    keys.push_back(key);
  }

  // The least max(key, gap(pair)); NO_FIT when the stack is empty.
  template <typename Gap>
  std::uint64_t least(LayoutContext& context, Gap gap) const {
    std::size_t low = 0;
    std::size_t high = pairs.size();  // the first entry whose key reaches its gap
    while (low < high) {
      context.spend(1);
      const std::size_t mid = low + (high - low) / 2;
      if (keys[mid] >= gap(pairs[mid])) {
        high = mid;
      } else {
        low = mid + 1;
      }
    }
    std::uint64_t best = NO_FIT;
    if (low < pairs.size()) best = keys[low];
    if (low > 0) best = std::min(best, gap(pairs[low - 1]));
    return best;
  }
};

// The best layouts of the ranges from one left boundary to each right
// boundary after it, found in order of the right boundary.
struct HeadTable {
  std::size_t left = 0;
  std::vector<std::uint64_t> lines;  // of the range ending at right boundary left + 1 + k, or NO_FIT
  std::vector<std::uint64_t> over;   // when it does not fit: the width of its narrowest layout, else 0
  LeastOver pairs;
};

// The layout of one range that does not fit on a line and has bracket pairs
// to open. Its heads and tails are the ranges between boundaries: the left
// boundaries are the range's start (0) and the closing brackets of pairs 1 to
// t, the right boundaries the opening brackets of pairs 1 to t (each with its
// bracket) and the range's end (t + 1). The range (i, x) can open the pairs
// between i and x.
//
// A layout of (i, x) is a set of pairs opened in it: its first line is the
// text up to the first opened pair, then come each opened pair's contents,
// each followed by the text up to the next opened pair (the gap), on a line
// of its own or, with hug, joined to the last line of the contents when it
// fits there. A gap takes one line or none, so a layout fits when its gaps
// and contents fit, and takes the contents' lines plus its gaps' lines. The best
// layout of every range therefore comes from the best layouts of the ranges
// that end at the pair opened last; and only the pairs whose gap to x fits on
// a line can precede x. A range that cannot fit takes the layout whose widest
// over-wide part is narrowest.
//
// Which of the best layouts is taken follows from the order in which the pairs
// are tried, since the first one tried wins a tie. Tried from the last, the
// winner is the last pair opened in any best layout: its tail is one line and
// its head is a range with the same left boundary, laid out again so. Tried
// from the first (block headers), the winner is the first pair opened in a
// best layout: its tail is a range to the same end, and its head is one line
// or, with hug, a run of pairs each joined to the next.
class RangeLayout {
 public:
  RangeLayout(LayoutContext& context, std::size_t start, std::size_t end, const std::string& indent, bool header)
      : context_(context), start_(start), end_(end), indent_(indent), header_(header),
        indent_width_(char_count(indent)) {}

  std::optional<Lines> lay_out(const std::vector<std::pair<std::size_t, std::size_t>>& pairs);

 private:
  enum class StepKind : std::uint8_t { Head, Tail, Body, Joined, Flat };
  struct Step {
    StepKind kind;
    std::size_t i;
    std::size_t x;
  };

  const OpenedPair& pair(std::size_t r) const { return pairs_[r - 1]; }
  std::size_t last_pair() const { return pairs_.size(); }
  std::size_t end_boundary() const { return pairs_.size() + 1; }
  std::size_t left(std::size_t i) const { return i == 0 ? start_ : pair(i).close; }
  std::size_t right(std::size_t x) const { return x == end_boundary() ? end_ : pair(x).open + 1; }
  std::uint64_t text_width(std::size_t i, std::size_t x) const { return context_.joined_width(left(i), right(x)); }
  std::uint64_t flat_width(std::size_t i, std::size_t x) const { return indent_width_ + text_width(i, x); }
  bool fits_flat(std::size_t i, std::size_t x) const { return flat_width(i, x) <= context_.width; }
  // The width of (i, x) on one line when it does not fit, else 0.
  std::uint64_t flat_over(std::size_t i, std::size_t x) const {
    const std::uint64_t w = flat_width(i, x);
    return w <= context_.width ? 0 : w;
  }
  // With hug, whether the text after pair r up to x fits on its contents' last line.
  bool joins(std::size_t r, std::size_t x) const {
    return context_.hug && pair(r).last_width + text_width(r, x) <= context_.width;
  }
  bool body_fits(std::size_t r) const { return pair(r).over == 0; }
  std::uint64_t body_lines(std::size_t r) const { return pair(r).body.size(); }

  HeadTable& heads_from(std::size_t i);
  void extend(HeadTable& table, std::size_t x);
  std::uint64_t head_lines(HeadTable& table, std::size_t x);
  std::uint64_t head_over(HeadTable& table, std::size_t x);
  void build_tails();

  std::optional<std::size_t> last_opened(HeadTable& table, std::size_t x);
  std::optional<std::size_t> last_joined(HeadTable& table, std::size_t x);
  std::optional<std::size_t> first_opened(std::size_t i);
  std::optional<std::size_t> not_found() const;
  std::string flat(std::size_t i, std::size_t x) const {
    return join_segments(context_.segments.subspan(left(i), right(x) - left(i)));
  }

  LayoutContext& context_;
  std::size_t start_;
  std::size_t end_;
  const std::string& indent_;
  bool header_;
  std::uint64_t indent_width_;
  std::vector<OpenedPair> pairs_;
  std::unordered_map<std::size_t, HeadTable> heads_;
  // The ranges from each left boundary to the end (for block headers): their
  // best lines (the first gap on a line of its own) and narrowest over-wide
  // width, and the best lines after each pair's contents up to the end.
  std::vector<std::uint64_t> tail_lines_;
  std::vector<std::uint64_t> tail_over_;
  std::vector<std::uint64_t> after_lines_;
};

HeadTable& RangeLayout::heads_from(std::size_t i) {
  auto [at, made] = heads_.try_emplace(i);
  if (made) at->second.left = i;
  return at->second;
}

// The entry of the range (left, x), the entries before it being known.
void RangeLayout::extend(HeadTable& table, std::size_t x) {
  const std::size_t i = table.left;
  std::uint64_t lines = NO_FIT;
  std::uint64_t over = 0;
  if (fits_flat(i, x)) {
    lines = 1;
  } else {
    for (std::size_t r = x - 1; r > i && fits_flat(r, x); --r) {
      context_.spend(1);
      const std::uint64_t head = table.lines[r - i - 1];
      if (head == NO_FIT || !body_fits(r)) continue;
      lines = std::min(lines, head + body_lines(r) + (joins(r, x) ? 0 : 1));
    }
    if (lines == NO_FIT) {
      over = std::min(flat_width(i, x), table.pairs.least(context_, [&](std::size_t r) { return flat_over(r, x); }));
    }
  }
  table.lines.push_back(lines);
  table.over.push_back(over);
  if (x <= last_pair()) table.pairs.push(x, std::max(over, pair(x).over));
}

std::uint64_t RangeLayout::head_lines(HeadTable& table, std::size_t x) {
  while (table.left + table.lines.size() < x) extend(table, table.left + table.lines.size() + 1);
  return table.lines[x - table.left - 1];
}

std::uint64_t RangeLayout::head_over(HeadTable& table, std::size_t x) {
  head_lines(table, x);
  return table.over[x - table.left - 1];
}

void RangeLayout::build_tails() {
  const std::size_t j = end_boundary();
  tail_lines_.assign(j, NO_FIT);
  tail_over_.assign(j, 0);
  after_lines_.assign(j, NO_FIT);
  LeastOver later;  // the pairs after the boundary, with their contents' and tails' widths
  for (std::size_t p = j; p-- > 0;) {
    if (fits_flat(p, j)) {
      tail_lines_[p] = 1;
    } else {
      for (std::size_t s = p + 1; s <= last_pair() && fits_flat(p, s); ++s) {
        context_.spend(1);
        if (!body_fits(s) || after_lines_[s] == NO_FIT) continue;
        tail_lines_[p] = std::min(tail_lines_[p], 1 + body_lines(s) + after_lines_[s]);
      }
      if (tail_lines_[p] == NO_FIT) {
        tail_over_[p] = std::min(flat_width(p, j), later.least(context_, [&](std::size_t s) { return flat_over(p, s); }));
      }
    }
    if (p == 0) break;
    // After pair p's contents, whose last line the next gap may join.
    // A last gap that fits takes at most one line, which no further pair beats.
    std::uint64_t after = joins(p, j) ? 0 : fits_flat(p, j) ? 1 : NO_FIT;
    for (std::size_t u = p + 1; after > 1 && u <= last_pair() && fits_flat(p, u); ++u) {
      context_.spend(1);
      if (!body_fits(u) || after_lines_[u] == NO_FIT) continue;
      after = std::min(after, (joins(p, u) ? 0 : 1) + body_lines(u) + after_lines_[u]);
    }
    after_lines_[p] = after;
    later.push(p, std::max(pair(p).over, tail_over_[p]));
  }
}

std::optional<std::size_t> RangeLayout::not_found() const {
  // Only a spent budget stops a winner from being found; the caller drops
  // the layout then.
  if (!context_.exhausted()) internal_failure("the statement layout found no pair to open");
  return std::nullopt;
}

// Pairs tried from the last: the pair that (i, x) opens last, or none when
// it stays on one line.
std::optional<std::size_t> RangeLayout::last_opened(HeadTable& table, std::size_t x) {
  const std::size_t i = table.left;
  if (fits_flat(i, x)) return std::nullopt;
  const std::uint64_t best = head_lines(table, x);
  if (best != NO_FIT) {
    for (std::size_t r = x - 1; r > i && fits_flat(r, x); --r) {
      context_.spend(1);
      const std::uint64_t head = head_lines(table, r);
      if (head != NO_FIT && body_fits(r) && head + body_lines(r) + (joins(r, x) ? 0 : 1) == best) return r;
    }
    return not_found();
  }
  const std::uint64_t least = head_over(table, x);
  if (least >= flat_width(i, x)) return std::nullopt;
  for (std::size_t r = x - 1; r > i && flat_over(r, x) <= least; --r) {
    context_.spend(1);
    if (std::max(head_over(table, r), pair(r).over) <= least) return r;
  }
  return not_found();
}

// Pairs tried from the first, a head: the pair whose contents' last line
// the rest of (i, x) joins, or none when it stays on one line.
std::optional<std::size_t> RangeLayout::last_joined(HeadTable& table, std::size_t x) {
  const std::size_t i = table.left;
  if (fits_flat(i, x)) return std::nullopt;
  const std::uint64_t best = head_lines(table, x);
  if (best == NO_FIT) return std::nullopt;
  std::size_t first = x;
  while (first - 1 > i && fits_flat(first - 1, x)) --first;
  for (std::size_t r = first; r < x; ++r) {
    context_.spend(1);
    const std::uint64_t head = head_lines(table, r);
    if (joins(r, x) && head != NO_FIT && body_fits(r) && head + body_lines(r) == best) return r;
  }
  return not_found();
}

// Pairs tried from the first, a range to the end: the pair that (i, end)
// opens first, or none when it stays on one line.
std::optional<std::size_t> RangeLayout::first_opened(std::size_t i) {
  const std::size_t j = end_boundary();
  if (fits_flat(i, j)) return std::nullopt;
  HeadTable& heads = heads_from(i);
  const std::uint64_t best = tail_lines_[i];
  if (best != NO_FIT) {
    for (std::size_t p = i + 1; p <= last_pair(); ++p) {
      context_.spend(1);
      const std::uint64_t head = head_lines(heads, p);
      const std::uint64_t tail = joins(p, j) ? 0 : tail_lines_[p];
      if (head != NO_FIT && body_fits(p) && tail != NO_FIT && head + body_lines(p) + tail == best) return p;
    }
    return not_found();
  }
  const std::uint64_t least = tail_over_[i];
  if (least >= flat_width(i, j)) return std::nullopt;
  for (std::size_t p = i + 1; p <= last_pair(); ++p) {
    context_.spend(1);
    const std::uint64_t tail = joins(p, j) ? 0 : tail_over_[p];
    if (std::max({head_over(heads, p), pair(p).over, tail}) == least) return p;
  }
  return not_found();
}

std::optional<Lines> RangeLayout::lay_out(const std::vector<std::pair<std::size_t, std::size_t>>& pairs) {
  std::string body_indent = indent_;
  body_indent += INDENT_UNIT;
  if (context_.hug && header_) body_indent += INDENT_UNIT;
  pairs_.reserve(pairs.size());
  for (const auto& [open, close] : pairs) {
    OpenedPair opened{start_ + open, start_ + close, split_at_delimiters(context_, start_ + open + 1, start_ + close, body_indent)};
    if (context_.exhausted()) return std::nullopt;
    opened.last_width = char_count(opened.body.back());
    const std::uint64_t widest = max_line_width(opened.body);
    opened.over = widest <= context_.width ? 0 : widest;
    pairs_.push_back(std::move(opened));
  }
  if (header_) build_tails();
  const std::size_t end = end_boundary();
  const std::optional<std::size_t> top = header_ ? first_opened(0) : last_opened(heads_from(0), end);
  if (!top || context_.exhausted()) return std::nullopt;

  // The chosen layout, written out from its first line: each range opened
  // gives its head, the pair's contents and its tail, in that order.
  Lines out;
  std::vector<Step> steps;
  auto opened = [&](std::size_t i, std::size_t r, std::size_t x) {
    if (joins(r, x)) {
      steps.push_back({StepKind::Joined, r, x});
    } else {
      steps.push_back({header_ ? StepKind::Tail : StepKind::Flat, r, x});
    }
    steps.push_back({StepKind::Body, r, r});
    steps.push_back({StepKind::Head, i, r});
  };
  opened(0, *top, end);
  while (!steps.empty() && !context_.exhausted()) {
    const Step step = steps.back();
    steps.pop_back();
    std::optional<std::size_t> r;
    switch (step.kind) {
      case StepKind::Head:
        r = header_ ? last_joined(heads_from(step.i), step.x) : last_opened(heads_from(step.i), step.x);
        break;
      case StepKind::Tail: r = first_opened(step.i); break;
      case StepKind::Body:
        append(out, pair(step.i).body);
        context_.spend(size_of(pair(step.i).body));
        continue;
      case StepKind::Joined:
        out.back() += flat(step.i, step.x);
        context_.spend(right(step.x) - left(step.i) + out.back().size());
        continue;
      case StepKind::Flat: break;
    }
    if (r) {
      opened(step.i, *r, step.x);
    } else {
      out.push_back(indent_ + flat(step.i, step.x));
      context_.spend(right(step.x) - left(step.i) + out.back().size());
    }
  }
  if (context_.exhausted()) return std::nullopt;
  return out;
}

}  // namespace

LayoutContext::~LayoutContext() {
  if (work != 0) STATEMENT_LAYOUT_STEPS.add(work);
}

std::uint64_t LayoutContext::joined_width(std::size_t start, std::size_t end) {
  if (end <= start) return 0;
  if (chars_before.size() != segments.size() + 1) {
    chars_before.assign(1, 0);
    spaces_before.assign(1, 0);
    for (const Segment& s : segments) {
      chars_before.push_back(chars_before.back() + char_count(s.text));
      spaces_before.push_back(spaces_before.back() + (s.space_before != 0 ? 1 : 0));
    }
    spend(segments.size());
  }
  // The first segment's own space is not written.
  return chars_before[end] - chars_before[start] + spaces_before[end] - spaces_before[start + 1];
}

std::optional<Lines> layout_statement(LayoutContext& context, std::size_t start, std::size_t end,
                                      const std::string& indent, bool header) {
  if (context.exhausted()) return std::nullopt;
  LayoutKey key{indent, start, end, static_cast<std::uint8_t>(header ? 2 : 1)};
  if (auto found = context.memo.find(key); found != context.memo.end()) {
    if (found->second) context.spend(size_of(*found->second));
    return found->second;
  }

  std::optional<Lines> result;
  if (char_count(indent) + context.joined_width(start, end) <= context.width) {
    result = Lines{indent + join_range(context, start, end)};
  } else {
    context.spend(end - start);
    auto pairs = outermost_bracket_pairs(context.segments.subspan(start, end - start));
    std::erase_if(pairs, [](const auto& p) { return p.second <= p.first + 1; });
    if (context.hug) {
      for (auto& p : pairs) p = hug_narrow(context, start, end, p.first, p.second);
    }
    if (!pairs.empty()) result = RangeLayout(context, start, end, indent, header).lay_out(pairs);
  }
  if (context.exhausted()) return std::nullopt;
  context.memo.emplace(std::move(key), result);
  return result;
}

Lines split_at_delimiters(LayoutContext& context, std::size_t start, std::size_t end, const std::string& indent) {
  // Once the budget is spent the caller drops whatever comes back.
  if (context.exhausted()) return Lines{indent};
  LayoutKey key{indent, start, end, 0};
  if (auto found = context.memo.find(key); found != context.memo.end()) {
    context.spend(size_of(*found->second));
    return *found->second;
  }

  Lines result;
  std::string flat = indent + join_range(context, start, end);
  if (fits(context, flat)) {
    result.push_back(std::move(flat));
  } else {
    const auto points = split_points(context, start, end);
    const std::vector<std::size_t>* chosen = nullptr;
    std::uint32_t chosen_priority = 0;
    for (const auto& [priority, at] : points) {
      if (priority == static_cast<std::uint32_t>(DelimiterPriority::Comma) && at.size() == 1 &&
          at[0] == end - start - 1) {
        continue;  // a lone trailing comma
      }
      chosen = &at;
      chosen_priority = priority;
      break;
    }
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    if (chosen != nullptr) {
      const bool after = chosen_priority == static_cast<std::uint32_t>(DelimiterPriority::Comma);
      std::size_t from = 0;
      for (std::size_t p : *chosen) {
        const std::size_t cut = after ? p + 1 : p;
        if (cut > from) pieces.emplace_back(from, cut);
        from = cut;
      }
      if (end - start > from) pieces.emplace_back(from, end - start);
    }
    if (pieces.size() >= 2) {
      for (const auto& [a, b] : pieces) {
        if (context.exhausted()) return Lines{indent};
        Lines piece = split_at_delimiters(context, start + a, start + b, indent);
        if (context.hug && piece.size() == 1 && !result.empty()) {
          std::string joined = result.back() + " ";
          joined += trim_python_space(piece[0]);
          if (fits(context, joined)) {
            result.back() = std::move(joined);
            continue;
          }
        }
        append(result, piece);
      }
    } else if (auto laid = layout_statement(context, start, end, indent, false)) {
      result = std::move(*laid);
    } else {
      result.push_back(std::move(flat));
    }
  }
  if (context.exhausted()) return Lines{indent};
  context.memo.emplace(std::move(key), result);
  return result;
}

}  // namespace qm
