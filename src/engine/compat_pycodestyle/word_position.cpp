#include "engine/compat_pycodestyle/word_position.hpp"

#include <algorithm>

#include "engine/source/word_chars.hpp"
#include "support/utf8.hpp"

namespace qm {

namespace {

// The byte offset after skipping `count` characters of `line` (its size when it
// has fewer).
std::size_t skip_chars(std::string_view line, uint64_t count) {
  std::size_t pos = 0;
  for (; count > 0 && pos < line.size(); --count) pos += utf8_char_at(line, pos).size;
  return std::min(pos, line.size());
}

// Whether the character that ends just before byte `pos` is a word character.
bool word_char_before(std::string_view line, std::size_t pos) {
  if (pos == 0) return false;
  std::size_t start = pos - 1;
  while (start > 0 && (static_cast<unsigned char>(line[start]) & 0xC0) == 0x80) --start;
  return is_word_char(utf8_char_at(line, start).cp);
}

bool word_char_at(std::string_view line, std::size_t pos) {
  return pos < line.size() && is_word_char(utf8_char_at(line, pos).cp);
}

}  // namespace

Position find_word_position(const SourceFile& source, const Loc& loc, std::string_view name) {
  const Position start = source.position(loc.line, loc.col);
  if (name.empty()) return start;
  const uint64_t further = loc.end_line >= start.line ? loc.end_line - start.line : 0;
  const uint64_t last = std::min<uint64_t>(start.line + further, source.lines.size());
  for (uint64_t k = start.line; k <= last; ++k) {
    const std::string_view line = source.lines[k - 1];
    // Both texts are well-formed UTF-8, so a byte match of the name starts and
    // ends on character boundaries: searching bytes finds the same matches as
    // searching characters.
    std::size_t pos = k == start.line ? skip_chars(line, start.column - 1) : 0;
    while ((pos = line.find(name, pos)) != std::string_view::npos) {
      if (!word_char_before(line, pos) && !word_char_at(line, pos + name.size())) {
        return {k, 1 + count_utf8_chars(line.substr(0, pos))};
      }
      pos += utf8_char_at(line, pos).size;
    }
  }
  return start;
}

}  // namespace qm
