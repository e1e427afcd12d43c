#include "engine/format/relayout.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "engine/format/gap_spacing.hpp"
#include "engine/format/line_measures.hpp"
#include "engine/format/line_slices.hpp"
#include "engine/format/protected_lines.hpp"
#include "engine/format/statement_layout.hpp"
#include "support/ascii.hpp"
#include "support/work_counter.hpp"

namespace qm {

namespace {

// Tokens and lines read, and the segments of every over-wide statement (whose
// layout counts its own work).
WorkCounter RELAYOUT_STEPS("relayout steps");

bool is_layout_token(TokenKind kind) {
  return kind == TokenKind::Newline || kind == TokenKind::NL || kind == TokenKind::Comment ||
         kind == TokenKind::Indent || kind == TokenKind::Dedent || kind == TokenKind::EndOfFile;
}

// A decimal integer literal: digits and underscores, a digit first.
bool is_decimal_integer(std::string_view text) {
  return !text.empty() && is_ascii_digit(text.front()) &&
         std::ranges::all_of(text, [](char c) { return is_ascii_digit(c) || c == '_'; });
}

constexpr std::array<std::string_view, 11> HEADER_WORDS = {"if",    "for",   "def",   "elif",  "with",  "case",
                                                           "while", "class", "async", "match", "except"};

struct Replacement {
  std::uint32_t first;
  std::uint32_t last;
  std::vector<std::string> lines;
};

// No operators: only the comma rules apply.
struct NoOperators {
  bool contains(TokenStart) const { return false; }
};

// The words before which the layout may begin a line (delimiters that are
// not operators the tree confirms), and the comparison words, which begin one
// only after an operand.
constexpr std::array<std::string_view, 6> LINE_STARTING_WORDS = {"if", "else", "for", "async", "or", "and"};
constexpr std::array<std::string_view, 3> COMPARISON_WORDS = {"not", "in", "is"};

// The space between two segments where the layout may break the line: none
// inside a bracket's edges, one before a word or string that may begin a
// line; none when another rule decides.
std::optional<std::uint8_t> break_independent_space(const Segment& previous, SegmentKind kind, std::string_view text) {
  if (previous.kind == SegmentKind::OpenBracket || kind == SegmentKind::CloseBracket) return 0;
  if (std::ranges::find(LINE_STARTING_WORDS, text) != LINE_STARTING_WORDS.end()) return 1;
  if (std::ranges::find(COMPARISON_WORDS, text) != COMPARISON_WORDS.end() && follows_operand(previous)) return 1;
  if (kind == SegmentKind::StringAtom && previous.kind == SegmentKind::StringAtom) return 1;
  return std::nullopt;
}

// The operators of a reading's text that its tree confirms, found among its
// tokens. A reading that let go of its tree (a large text) is parsed again
// here, and the tree dropped before the return. None when that parse fails.
std::optional<OperatorPositions> confirmed_operators(const ParsedText& reading) {
  std::shared_ptr<const Module> module = reading.module;
  if (!module) {
    auto parsed = parse_text(reading.text);
    if (!parsed) return std::nullopt;
    module = std::make_shared<const Module>(std::move(*parsed));
  }
  const std::vector<std::string_view> text_lines = split_at_newlines(reading.text);
  OperatorCollector collector(text_lines);
  collect_operator_positions(collector, module->body);
  module.reset();
  return collector.resolve(*reading.tokens);
}

}  // namespace

std::optional<std::vector<Segment>> build_segments(std::span<const FormatToken> logical_line,
                                                   const std::vector<std::string_view>& lines,
                                                   const OperatorPositions* operators) {
  const NoOperators no_operators;
  auto spacing = [&](const FormatToken& cur, const FormatToken& next) {
    return operators != nullptr ? gap_replacement(cur, next, *operators) : gap_replacement(cur, next, no_operators);
  };
  std::vector<Segment> segments;
  LineSlices line_slices(lines);  // a statement's f-strings often share one line
  FormatToken previous;
  std::uint64_t depth = 0;
  std::uint32_t nesting = 0;
  std::uint32_t fstring_line = 0;
  std::uint32_t fstring_col = 0;
  bool have_previous = false;
  for (const FormatToken& original : logical_line) {
    const FormatToken* token = &original;
    FormatToken whole;
    switch (original.kind) {
      case TokenKind::Newline:
      case TokenKind::NL:
      case TokenKind::Indent:
      case TokenKind::Dedent:
      case TokenKind::EndOfFile: continue;
      default: break;
    }
    if (original.kind == TokenKind::FStringStart || original.kind == TokenKind::TStringStart) {
      if (nesting == 0) {
        fstring_line = original.start_line;
        fstring_col = original.start_col;
      }
      ++nesting;
      continue;
    }
    if (original.kind == TokenKind::Comment) return std::nullopt;
    if (nesting > 0) {
      if (original.kind != TokenKind::FStringEnd && original.kind != TokenKind::TStringEnd) continue;
      if (--nesting > 0) continue;
      if (fstring_line != original.end_line || fstring_line == 0 || fstring_line > lines.size()) return std::nullopt;
      whole = FormatToken{line_slices.slice(fstring_line, fstring_col, original.end_col),
                          fstring_line, fstring_col, original.end_line, original.end_col, TokenKind::String};
      token = &whole;
    }
    if (token->start_line != token->end_line) return std::nullopt;
    bool same_line = false;
    bool gap = false;
    if (have_previous) {
      if (previous.end_line == token->end_line) {
        same_line = true;
        gap = token->start_col > previous.end_col;
      } else if (depth == 0) {
        return std::nullopt;  // a line break outside brackets
      }
    }
    const SegmentKind kind = segment_kind(token->text, token->kind);
    std::uint8_t space = 0;
    if (!segments.empty()) {
      if (const std::optional<bool> rule = spacing(previous, *token)) {
        space = *rule ? 1 : 0;
      } else if (const auto fixed = break_independent_space(segments.back(), kind, token->text)) {
        space = *fixed;
      } else if (same_line) {
        space = gap ? 1 : 0;
      } else {
        const Segment& prev = segments.back();
        // A "." straight after a decimal integer would make it a float.
        const bool none = prev.kind == SegmentKind::OpenBracket || prev.text == "." ||
                          kind == SegmentKind::CloseBracket || kind == SegmentKind::Comma ||
                          (token->text == "." && !is_decimal_integer(prev.text)) || token->text == ":";
        space = none ? 0 : 1;
      }
    }
    segments.push_back(Segment{std::string(token->text), depth, space, kind});
    if (kind == SegmentKind::OpenBracket) ++depth;
    if (kind == SegmentKind::CloseBracket && depth > 0) --depth;
    have_previous = true;
    previous = *token;
  }
  return segments;
}

FormatResult relayout_statements(std::string_view text, std::uint64_t width, bool hug, const ParsedText* parsed) {
  std::vector<std::string_view> lines;
  std::vector<std::string_view> terminators;
  LineCursor cursor(text);
  for (std::string_view line, terminator; cursor.next(line, terminator);) {
    lines.push_back(line);
    terminators.push_back(terminator);
  }
  ParsedText own;
  auto read = known_or_read(own, parsed, text, ReadingUse::Tokens);
  if (!read) return std::move(read.error());
  const FormatTokens* tokens = &*(*read)->tokens;
  for (const FormatToken& t : tokens->tokens) {
    if (t.kind == TokenKind::Comment && classify_type_comment(t.text) == TypeComment::Ignore) {
      return Formatted{std::string(text)};
    }
  }
  const LineSet protected_set = protected_lines(**read, false);
  WorkSteps steps(RELAYOUT_STEPS);
  steps += tokens->tokens.size() + lines.size();

  // Each logical line as the range [begin, end) of its tokens.
  const std::vector<FormatToken>& all = tokens->tokens;
  std::vector<std::pair<std::size_t, std::size_t>> logical_lines;
  bool open = false;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!open) {
      if (is_layout_token(all[i].kind)) continue;
      logical_lines.emplace_back(i, i);
      open = true;
    }
    logical_lines.back().second = i + 1;
    if (all[i].kind == TokenKind::Newline) open = false;
  }
  if (open) logical_lines.pop_back();

  std::vector<Replacement> replacements;
  // The confirmed operators, found when a statement is first laid out.
  std::optional<OperatorPositions> operators;
  for (auto it = logical_lines.rbegin(); it != logical_lines.rend(); ++it) {
    const std::span<const FormatToken> logical(all.data() + it->first, it->second - it->first);
    const std::uint32_t first = logical.front().start_line;
    const std::uint32_t last = logical.back().start_line;
    if (first == 0 || last < first || last > lines.size()) continue;
    bool touches_protected = false;
    for (std::uint32_t n = first; n <= last && !touches_protected; ++n) touches_protected = protected_set.contains(n);
    if (touches_protected) continue;
    // A line has at most as many characters as bytes: a statement whose lines
    // all fit in bytes is not over-wide.
    const std::span<const std::string_view> old_lines(lines.data() + (first - 1), last - first + 1);
    if (std::ranges::all_of(old_lines, [&](std::string_view line) { return line.size() <= width; })) continue;
    const std::vector<std::string> old(old_lines.begin(), old_lines.end());
    const std::uint64_t old_width = max_line_width(old);
    if (old_width <= width) continue;
    // The statement's column is the one the interpreter reads: a form feed
    // sets it back to 0, and the margin up to the form feed stays as it is.
    const LineIndentation leading = line_indentation(old.front());
    const std::string indentation(leading.indentation);
    if (!operators) {
      operators = confirmed_operators(**read);
      if (!operators) return Formatted{std::string(text)};
    }
    auto segments = build_segments(logical, tokens->lines, &*operators);
    if (!segments || segments->empty()) continue;
    if (indentation.find('\t') != std::string::npos) continue;
    const bool header = std::ranges::find(HEADER_WORDS, segments->front().text) != HEADER_WORDS.end();
    // The layout's work is bounded by the statement's size; a statement that
    // needs more is left as it is.
    std::uint64_t size = segments->size();
    for (const std::string& line : old) size += line.size() + 1;
    LayoutContext context{*segments, width, hug, {}};
    context.budget = LAYOUT_WORK_PER_UNIT * size;
    auto laid = layout_statement(context, 0, segments->size(), indentation, header);
    steps += segments->size();
    if (context.exhausted() || !laid) continue;
    laid->front().insert(0, leading.margin);
    if (*laid == old) continue;
    if (max_line_width(*laid) < old_width) replacements.push_back({first, last, std::move(*laid)});
  }

  // The replacements were recorded from the last statement up; splicing them
  // from the first down in one forward copy gives the same text in linear time.
  std::string out;
  out.reserve(text.size() + 64);
  std::size_t next = 1;  // the next original line to copy
  auto copy_through = [&](std::size_t line) {
    for (; next <= line; ++next) {
      out += lines[next - 1];
      out += terminators[next - 1];
    }
  };
  for (auto r = replacements.rbegin(); r != replacements.rend(); ++r) {
    copy_through(r->first - 1);
    const std::string_view first_terminator =
        terminators[r->first - 1].empty() ? std::string_view("\n") : terminators[r->first - 1];
    for (std::size_t i = 0; i < r->lines.size(); ++i) {
      out += r->lines[i];
      out += i + 1 < r->lines.size() ? first_terminator : terminators[r->last - 1];
    }
    next = r->last + 1;
  }
  copy_through(lines.size());
  return Formatted{std::move(out)};
}

}  // namespace qm
