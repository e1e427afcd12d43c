/*
 * Indexes a text's lines and line starts and, for text with multi-byte characters, a character
 * count every CHAR_MARK_STEP bytes, then uses both to turn byte positions into (line, character
 * column) positions. position hands columns that reach a later line to offset_to_position, which
 * finds the line by binary search. chars_before counts at most one step of bytes past a mark.
 * name_position moves a def or class statement's position onto its name.
 */
#include "engine/source/source_file.hpp"

#include <algorithm>
#include <cstring>

#include "engine/source/unicode_classes.hpp"
#include "support/internal_failure.hpp"
#include "support/utf8.hpp"

namespace qm {

SourceFile SourceFile::index_lines(std::string_view text) {
  SourceFile file;
  file.text = text;
  file.lines.reserve(text.size() / 32 + 1);
  file.line_starts.reserve(text.size() / 32 + 1);
  file.line_starts.push_back(0);
  const char* data = text.data();
  const std::size_t n = text.size();
  std::size_t start = 0;
  if (text.find('\r') == std::string_view::npos) {
    // Only LF ends lines: jump from one to the next.
    for (const void* hit; start < n && (hit = std::memchr(data + start, '\n', n - start)) != nullptr;) {
      const auto i = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
      file.lines.push_back(text.substr(start, i - start));
      start = i + 1;
      file.line_starts.push_back(start);
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      const char c = data[i];
      if (c != '\n' && c != '\r') continue;
      file.lines.push_back(text.substr(start, i - start));
      // For CR LF the LF is skipped, so the pair ends one line and line_starts gets one entry.
      if (c == '\r' && i + 1 < n && data[i + 1] == '\n') ++i;
      start = i + 1;
      file.line_starts.push_back(start);
    }
  }
  // A last line without a terminator is kept; a text that ends in a terminator adds no empty line,
  // though line_starts still holds that end offset.
  if (start < n) file.lines.push_back(text.substr(start));
  // The counts match only when no byte is a continuation byte; then each byte is one character,
  // char_marks stays empty and chars_before returns the offset itself.
  if (count_utf8_chars(text) != n) {
    file.char_marks.reserve(n / CHAR_MARK_STEP + 1);
    file.char_marks.push_back(0);
    for (std::size_t at = 0; at + CHAR_MARK_STEP <= n; at += CHAR_MARK_STEP)
      file.char_marks.push_back(file.char_marks.back() + count_utf8_chars(text.substr(at, CHAR_MARK_STEP)));
  }
  return file;
}

uint64_t SourceFile::chars_before(uint64_t offset) const {
  if (char_marks.empty()) return offset;  // all ASCII
  const uint64_t k = offset / CHAR_MARK_STEP;
  return char_marks[k] + count_utf8_chars(text.substr(k * CHAR_MARK_STEP, offset - k * CHAR_MARK_STEP));
}

Position SourceFile::offset_to_position(uint64_t offset) const {
  ensure(offset <= text.size(), "offset inside the text");
  // upper_bound gives the index of the first start past the offset, which is the 1-based line; an
  // offset equal to a line start belongs to that line.
  const auto line = static_cast<uint64_t>(std::ranges::upper_bound(line_starts, offset) - line_starts.begin());
  ensure(line >= 1, "line starts begin with 0");
  const uint64_t start = line_starts[line - 1];
  return {line, 1 + chars_before(offset) - chars_before(start)};
}

Position SourceFile::position(uint32_t line, uint32_t byte_column) const {
  const uint64_t size = text.size();
  if (line == 0) return offset_to_position(std::min<uint64_t>(byte_column, size));
  const uint64_t start = line - 1 < line_starts.size() ? line_starts[line - 1] : size;
  const uint64_t end = std::min<uint64_t>(start + byte_column, size);
  // A column that reaches the next line's start is resolved as a plain offset, so the line number
  // moves on.
  if (line < line_starts.size() && end >= line_starts[line]) return offset_to_position(end);
  // A line past the table has start = end = the text's size, giving column 1.
  return {line, 1 + chars_before(end) - chars_before(start)};
}

namespace {

// The number of bytes of white space (White_Space) at the start of `s`.
std::size_t leading_space(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    const DecodedChar d = utf8_char_at(s, pos);
    if (!is_white_space(d.cp)) break;
    pos += d.size;
  }
  return pos;
}

}  // namespace

Position SourceFile::name_position(uint32_t line, uint32_t byte_column, std::string_view name) const {
  const Position p = position(line, byte_column);
  if (p.line > lines.size()) return p;
  std::string_view rest = lines[p.line - 1];
  // Skip p.column - 1 characters.
  for (uint64_t k = 1; k < p.column && !rest.empty(); ++k) rest.remove_prefix(utf8_char_at(rest, 0).size);
  if (rest.empty()) return p;

  const std::string_view keyword_start = rest;
  // "async" is passed over only when white space follows it; otherwise the text is tested for def
  // or class as it stands.
  if (rest.size() > 4 && rest.starts_with("async")) {
    if (const std::size_t blank = leading_space(rest.substr(5)); blank > 0) rest.remove_prefix(5 + blank);
  }
  if (rest.size() < 3) return p;
  std::size_t keyword = 0;
  if (rest.starts_with("def")) {
    keyword = 3;
  } else if (rest.size() >= 5 && rest.starts_with("class")) {
    keyword = 5;
  } else {
    return p;
  }
  const std::size_t blank = leading_space(rest.substr(keyword));
  if (blank == 0) return p;
  rest.remove_prefix(keyword + blank);
  if (!rest.starts_with(name)) return p;
  // "def  f" at column 5: skipped is 5, so the name's column is 10.
  const std::size_t skipped = keyword_start.size() - rest.size();
  return {p.line, p.column + count_utf8_chars(keyword_start.substr(0, skipped))};
}

}  // namespace qm
