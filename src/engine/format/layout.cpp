#include "engine/format/layout.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "parser/literals/unicode.hpp"
#include "engine/format/format_tokens.hpp"
#include "engine/format/gap_spacing.hpp"
#include "engine/format/operator_positions.hpp"
#include "engine/format/protected_lines.hpp"

namespace qm {

namespace {

// One edit of a line: characters [start, end) become one space or nothing.
struct Edit {
  std::uint32_t start;
  std::uint32_t end;
  bool space;
};

// The line, as a sequence of characters (bytes of an ASCII line, code points
// otherwise), rewritten by the spacing rules, trailing spaces and tabs removed,
// appended to `out`. `edits` is scratch space, reused from line to line.
template <class C>
void rewrite_chars(std::basic_string_view<C> chars, const std::vector<const FormatToken*>& tokens,
                   OperatorCursor& operators, std::vector<Edit>& edits, std::basic_string<C>& out) {
  const std::size_t n = chars.size();
  edits.clear();
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    const FormatToken& cur = *tokens[i];
    const FormatToken& next = *tokens[i + 1];
    std::optional<bool> space = gap_replacement(cur, next, operators);
    if (!space) continue;
    const std::size_t from = std::min<std::size_t>(n, cur.end_col);
    const std::size_t to = std::min<std::size_t>(n, next.start_col);
    bool blank = true;
    for (std::size_t c = from; c < to && next.start_col > cur.end_col; ++c) {
      if (chars[c] != ' ' && chars[c] != '\t') {
        blank = false;
        break;
      }
    }
    if (blank) edits.push_back({cur.end_col, next.start_col, *space});
  }
  // The edits come in token order and do not overlap, so one forward copy
  // applies them all (columns past the line's end are clamped to it).
  const std::size_t line_start = out.size();
  std::size_t pos = 0;
  for (const Edit& e : edits) {
    const std::size_t a = std::max(pos, std::min<std::size_t>(e.start, n));
    const std::size_t b = std::max(a, std::min<std::size_t>(e.end, n));
    out.append(chars.substr(pos, a - pos));
    if (e.space) out += ' ';
    pos = b;
  }
  out.append(chars.substr(pos));
  while (out.size() > line_start && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
}

// Appends the line rewritten by the spacing rules. Columns count characters,
// so an ASCII line is worked on as it is and any other as code points.
void rewrite_line(std::string_view line, const std::vector<const FormatToken*>& tokens,
                  OperatorCursor& operators, std::vector<Edit>& edits, std::string& out) {
  if (std::ranges::all_of(line, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    rewrite_chars(line, tokens, operators, edits, out);
    return;
  }
  const std::u32string chars = utf8_to_code_points(line);
  std::u32string edited;
  rewrite_chars(std::u32string_view(chars), tokens, operators, edits, edited);
  for (char32_t c : edited) append_utf8(out, c);
}

}  // namespace

FormatResult normalize_layout(std::string_view text, ParsedText* reading, bool borrow) {
  ParsedText own;
  ParsedText& read = reading != nullptr ? *reading : own;
  // The operators are looked for in the tree while the reading holds it, and
  // found among the tokens afterwards.
  std::vector<std::string_view> text_lines;
  std::optional<OperatorCollector> collector;
  auto find_operators = [&](const Module& module, std::string_view normalized) {
    text_lines = split_at_newlines(normalized);
    collector.emplace(text_lines);
    collect_operator_positions(*collector, module.body);
    text_lines = std::vector<std::string_view>();
  };
  if (auto failed = read_text(read, text, ReadingUse::Layout, borrow, find_operators)) return std::move(*failed);
  const FormatTokens& tokens = *read.tokens;
  const LineSet protected_set = protected_lines(read, true);
  const OperatorPositions operators = collector->resolve(tokens);
  // The lines are rewritten in order, and their tokens in order: the
  // operators are looked up in ascending order.
  OperatorCursor operator_cursor(operators);

  std::string out;
  out.reserve(text.size() + 16);
  std::size_t next_token = 0;
  std::vector<const FormatToken*> line_tokens;
  std::vector<Edit> edits;
  LineCursor lines(text);
  std::string_view content, terminator, first_terminator, previous_terminator;
  for (std::uint32_t line = 1; lines.next(content, terminator); ++line) {
    if (line == 1) first_terminator = terminator;
    if (protected_set.contains(line)) {
      out += content;
    } else {
      // The line's tokens as tokens_by_line files them; the tokens come in
      // order of their starts, so one cursor serves every line.
      while (next_token < tokens.tokens.size() && tokens.tokens[next_token].start_line < line) ++next_token;
      line_tokens.clear();
      for (std::size_t k = next_token; k < tokens.tokens.size() && tokens.tokens[k].start_line == line; ++k) {
        if (is_line_token(tokens.tokens[k])) line_tokens.push_back(&tokens.tokens[k]);
      }
      const std::size_t line_start = out.size();
      rewrite_line(content, line_tokens, operator_cursor, edits, out);
      // A line of blanks emptied after a lone "\r" would change what
      // follows it: before a "\n" the two would make one "\r\n", and every
      // later line would move up; before a "\r" or a "\r\n" the
      // interpreter's tokenize module, which takes a lone "\r" for no line
      // end, would refuse the text (tokenize_reading.hpp). Such a line keeps
      // its blanks; at the end of the text nothing follows, and it is emptied.
      if (out.size() == line_start && !content.empty() && previous_terminator == "\r" && !terminator.empty()) {
        out += content;
      }
    }
    out += terminator;
    previous_terminator = terminator;
  }
  if (!out.empty() && out.back() != '\n' && out.back() != '\r') {
    out += first_terminator.empty() ? std::string_view("\n") : first_terminator;
  }
  return Formatted{std::move(out)};
}

}  // namespace qm
