#include "engine/source/noqa_patterns.hpp"

#include "engine/source/unicode_classes.hpp"
#include "support/utf8.hpp"

namespace qm {

namespace {

constexpr std::size_t NO_MATCH = std::string_view::npos;

// Skips the characters that satisfy `pred` from `pos` on; gives the first byte
// offset that does not.
template <class Pred>
std::size_t skip_while(std::string_view text, std::size_t pos, Pred pred) {
  while (pos < text.size()) {
    const DecodedChar d = utf8_char_at(text, pos);
    if (!pred(d.cp)) break;
    pos += d.size;
  }
  return pos;
}

std::size_t skip_space(std::string_view text, std::size_t pos) {
  return skip_while(text, pos, is_white_space);
}

// Matches `word` (lower-case ASCII) at `pos` under "(?i)"; gives the end offset or
// NO_MATCH.
std::size_t match_folded(std::string_view text, std::size_t pos, std::string_view word) {
  for (const char w : word) {
    if (pos >= text.size()) return NO_MATCH;
    const DecodedChar d = utf8_char_at(text, pos);
    if (simple_fold_ascii(d.cp) != char32_t(w)) return NO_MATCH;
    pos += d.size;
  }
  return pos;
}

// (?::\s*(?P<codes>[A-Za-z0-9]+(?:[\s,]+[A-Za-z0-9]+)*))?
// The two classes are disjoint, so the greedy runs are the only way to match:
// the list ends after the last run of code characters that follows separators.
std::optional<std::string_view> match_code_list(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || text[pos] != ':') return std::nullopt;
  const std::size_t start = skip_space(text, pos + 1);
  std::size_t end = skip_while(text, start, is_code_char);
  if (end == start) return std::nullopt;
  for (;;) {
    const std::size_t sep_end = skip_while(text, end, is_code_separator);
    if (sep_end == end) break;
    const std::size_t run_end = skip_while(text, sep_end, is_code_char);
    if (run_end == sep_end) break;
    end = run_end;
  }
  return text.substr(start, end - start);
}

NoqaMatch finish(std::string_view text, std::size_t start, std::size_t end) {
  NoqaMatch m{start, end, match_code_list(text, end)};
  if (m.codes) m.end = static_cast<std::size_t>(m.codes->data() + m.codes->size() - text.data());
  return m;
}

}  // namespace

bool is_code_char(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         c == U'\u017F' || c == U'\u212A';
}

bool is_code_separator(char32_t c) { return c == ',' || is_white_space(c); }

// (?i)#\s*noqa(?::\s*(?P<codes>[A-Za-z0-9]+(?:[\s,]+[A-Za-z0-9]+)*))?
// Tried at every "#" from the left; "\s*" is followed by "n", which is no white
// space, so the greedy run is the only choice. The first "#" that works wins.
std::optional<NoqaMatch> match_noqa(std::string_view text) {
  for (std::size_t hash = text.find('#'); hash != std::string_view::npos; hash = text.find('#', hash + 1)) {
    const std::size_t end = match_folded(text, skip_space(text, hash + 1), "noqa");
    if (end != NO_MATCH) return finish(text, hash, end);
  }
  return std::nullopt;
}

// (?i)^#\s*(?:flake8|ruff)\s*:\s*noqa\b(?::\s*(?P<codes>[A-Za-z0-9]+(?:[\s,]+[A-Za-z0-9]+)*))?
// Anchored: one attempt at offset 0. The two alternatives begin with different
// letters, and every "\s*" is followed by a non-space, so nothing backtracks.
// "\b" after the final "a" (a word character) needs the text to end or a
// non-word character to follow.
std::optional<NoqaMatch> match_file_noqa(std::string_view text) {
  if (text.empty() || text[0] != '#') return std::nullopt;
  const std::size_t name = skip_space(text, 1);
  std::size_t pos = match_folded(text, name, "flake8");
  if (pos == NO_MATCH) pos = match_folded(text, name, "ruff");
  if (pos == NO_MATCH) return std::nullopt;
  pos = skip_space(text, pos);
  if (pos >= text.size() || text[pos] != ':') return std::nullopt;
  pos = match_folded(text, skip_space(text, pos + 1), "noqa");
  if (pos == NO_MATCH) return std::nullopt;
  if (pos < text.size() && is_regex_word_char(utf8_char_at(text, pos).cp)) return std::nullopt;
  return finish(text, 0, pos);
}

}  // namespace qm
