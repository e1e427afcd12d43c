#include "engine/format/statement_layout.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string_view>

#include "engine/format/line_measures.hpp"

namespace qm {

namespace {

constexpr std::string_view INDENT_UNIT = "    ";

// Python's hard keywords but False, True and None: an operator after one of
// them is unary or the second word of a two-word operator.
constexpr std::array<std::string_view, 32> OPERATOR_BLOCKING_KEYWORDS = {
    "and",    "as",     "assert", "async", "await",  "break",  "class",  "continue",
    "def",    "del",    "elif",   "else",  "except", "finally", "for",   "from",
    "global", "if",     "import", "in",    "is",     "lambda", "nonlocal", "not",
    "or",     "pass",   "raise",  "return", "try",   "while",  "with",   "yield"};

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
  bool in_lambda = false;
  std::optional<std::size_t> async_for;  // the index of an `async` that took a comprehension priority
  for (std::size_t i = 0; i < range.size(); ++i) {
    const Segment& s = range[i];
    if (s.depth != m) continue;
    const std::string_view text = s.text;
    std::optional<DelimiterPriority> priority;
    if (text == "lambda") {
      in_lambda = true;
    } else if (text == ":" && in_lambda) {
      in_lambda = false;
    } else if (s.kind == SegmentKind::Comma) {
      if (!in_lambda) priority = DelimiterPriority::Comma;
    } else if (i == 0) {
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
      } else if ((before.kind == SegmentKind::CloseBracket || before.kind == SegmentKind::Atom ||
                  before.kind == SegmentKind::StringAtom) &&
                 !one_of(before.text, OPERATOR_BLOCKING_KEYWORDS)) {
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

std::optional<Lines> layout_statement(LayoutContext& context, std::size_t start, std::size_t end,
                                      const std::string& indent, bool header) {
  if (context.exhausted()) return std::nullopt;
  LayoutKey key{indent, start, end, static_cast<std::uint8_t>(header ? 2 : 1)};
  if (auto found = context.memo.find(key); found != context.memo.end()) {
    if (found->second) context.spend(size_of(*found->second));
    return found->second;
  }

  std::optional<Lines> result;
  std::string flat = indent + join_range(context, start, end);
  if (fits(context, flat)) {
    result = Lines{std::move(flat)};
  } else {
    context.spend(end - start);
    auto pairs = outermost_bracket_pairs(context.segments.subspan(start, end - start));
    std::erase_if(pairs, [](const auto& p) { return p.second <= p.first + 1; });
    if (context.hug) {
      for (auto& p : pairs) p = hug_narrow(context, start, end, p.first, p.second);
    }
    if (!header && pairs.size() >= 2) std::ranges::reverse(pairs);
    std::string body_indent = indent;
    body_indent += INDENT_UNIT;
    if (context.hug && header) body_indent += INDENT_UNIT;

    std::optional<Lines> best_fitting;
    std::optional<Lines> narrowest;
    std::uint64_t narrowest_width = 0;
    for (const auto& [open, close] : pairs) {
      if (context.exhausted()) return std::nullopt;
      const std::size_t head_end = start + open + 1;
      Lines candidate;
      if (auto head = layout_statement(context, start, head_end, indent, header)) {
        candidate = std::move(*head);
      } else {
        candidate.push_back(indent + join_range(context, start, head_end));
      }
      const Lines body = split_at_delimiters(context, head_end, start + close, body_indent);
      const std::string tail_text = join_range(context, start + close, end);
      if (context.hug && char_count(body.back()) + char_count(tail_text) <= context.width) {
        append(candidate, body);
        candidate.back() += tail_text;
      } else {
        append(candidate, body);
        if (auto tail = layout_statement(context, start + close, end, indent, header)) {
          append(candidate, *tail);
        } else {
          candidate.push_back(indent + tail_text);
        }
      }
      context.spend(size_of(candidate));
      const std::uint64_t candidate_width = max_line_width(candidate);
      if (candidate_width <= context.width) {
        if (!best_fitting || candidate.size() < best_fitting->size()) best_fitting = candidate;
      }
      if (!narrowest || candidate_width < narrowest_width) {
        narrowest_width = candidate_width;
        narrowest = std::move(candidate);
      }
    }
    if (best_fitting) {
      result = std::move(best_fitting);
    } else if (narrowest && narrowest_width < char_count(flat)) {
      result = std::move(narrowest);
    }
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
