/*
 * Measures and cuts UTF-8 lines by character position rather than by byte, and re-packs a line at
 * its top-level commas. An all-ASCII text is cut at byte offsets directly; any other is walked
 * lead byte by lead byte (char_slice) or, when it is cut many times, read from a table of every
 * character's byte offset built once (CharIndex). pack_commas cuts at the depth-0 commas the
 * tokens give, trims each piece and joins pieces greedily, measuring every width with char_count.
 */
#include "engine/format/line_measures.hpp"

#include <algorithm>

#include "support/utf8.hpp"
#include "engine/format/bound_commas.hpp"
#include "engine/format/protected_lines.hpp"

namespace qm {

namespace {

// A continuation byte has the form 10xxxxxx; every other byte begins a character.
bool is_continuation(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string_view trim_python_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    DecodedChar d = utf8_char_at(text, start);
    if (!is_python_space(d.cp)) break;
    start += d.size;
  }
  std::size_t end = text.size();
  while (end > start) {
    std::size_t at = end - 1;
    while (at > start && is_continuation(text[at])) --at;
    if (!is_python_space(utf8_char_at(text, at).cp)) break;
    end = at;
  }
  return text.substr(start, end - start);
}

std::uint64_t char_count(std::string_view text) noexcept { return count_utf8_chars(text); }

std::string_view char_slice(std::string_view text, std::uint64_t start, std::uint64_t end) noexcept {
  // Byte offset of character index `index`, clamped to the text's end.
  auto offset = [&](std::uint64_t index, std::size_t from, std::uint64_t from_index) {
    // Walks on from byte `from`, which holds character `from_index`, passing one lead byte and its
    // continuation bytes per step; reaching the text's end stops it, which clamps the index.
    std::size_t pos = from;
    for (std::uint64_t i = from_index; i < index && pos < text.size(); ++i) {
      ++pos;
      while (pos < text.size() && is_continuation(text[pos])) ++pos;
    }
    return pos;
  };
  start = std::min(start, end);
  if (std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    const std::size_t a = std::min<std::uint64_t>(start, text.size());
    const std::size_t b = std::min<std::uint64_t>(end, text.size());
    return text.substr(a, b - a);
  }
  const std::size_t a = offset(start, 0, 0);
  // The end is reached by walking on from the start's offset, not from byte 0.
  const std::size_t b = offset(end, a, start);
  return text.substr(a, b - a);
}

CharIndex::CharIndex(std::string_view text) : text_(text) {
  offsets_.reserve(text.size() + 1);
  for (std::size_t b = 0; b < text.size(); ++b) {
    // One entry per lead byte, then the end: for "aé" (bytes 61 C3 A9) offsets_ is {0, 1, 3} and
    // size() is 2.
    if (!is_continuation(text[b])) offsets_.push_back(b);
  }
  offsets_.push_back(text.size());
}

std::string_view CharIndex::slice(std::uint64_t start, std::uint64_t end) const noexcept {
  // Clamping end first keeps both indices inside offsets_; a start above end then gives an empty
  // slice.
  end = std::min(end, size());
  start = std::min(start, end);
  return text_.substr(offsets_[start], offsets_[end] - offsets_[start]);
}

std::uint64_t max_line_width(const std::vector<std::string>& lines) noexcept {
  std::uint64_t widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, char_count(line));
  return widest;
}

std::vector<std::string> pack_commas(std::string_view line, const std::vector<FormatToken>& tokens,
                                     std::uint64_t width) {
  // On an all-space line find_first_not_of gives npos, so the whole line is indentation.
  const std::string_view indentation = line.substr(0, std::min(line.find_first_not_of(' '), line.size()));
  std::vector<std::uint32_t> cuts;
  std::int64_t depth = 0;
  BoundCommas bound;
  for (const FormatToken& t : tokens) {
    const char c = t.text.size() == 1 ? t.text[0] : '\0';
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      // A closer without its opener on the line ends the scan, so later commas are not cuts.
      if (--depth < 0) break;
    } else if (depth == 0 && bound.cuttable_comma(t.text)) {
      cuts.push_back(t.end_col);
    }
  }
  // Each piece is sliced without walking the line again.
  const CharIndex chars(line);
  const std::uint64_t line_width = chars.size();
  auto slice = [&](std::uint64_t from, std::uint64_t to) { return chars.slice(from, to); };
  std::vector<std::string_view> pieces;
  std::uint64_t start = indentation.size();
  auto take = [&](std::uint64_t cut) {
    std::string_view piece = trim_python_space(slice(start, cut));
    if (!piece.empty()) pieces.push_back(piece);
    start = cut;
  };
  for (std::uint32_t cut : cuts) take(cut);
  take(line_width);
  if (pieces.empty()) return {std::string(line)};

  std::vector<std::string> packed{std::string(indentation) + std::string(pieces[0])};
  std::uint64_t last_width = char_count(packed.back());
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::uint64_t piece_width = char_count(pieces[i]);
    // At width 20, a 12-character line and a 6-character piece give 12 + 1 + 6 = 19, so the piece
    // is joined.
    if (last_width + 1 + piece_width <= width) {
      packed.back() += ' ';
      packed.back() += pieces[i];
      last_width += 1 + piece_width;
    } else {
      packed.push_back(std::string(indentation) + std::string(pieces[i]));
      last_width = indentation.size() + piece_width;
    }
  }
  // A packing is taken only when its widest line is narrower than the line.
  if (max_line_width(packed) < line_width) return packed;
  return {std::string(line)};
}

}  // namespace qm
