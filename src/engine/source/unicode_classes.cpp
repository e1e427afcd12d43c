/*
 * Tests code points against the character classes of the matchers: ASCII by direct comparison, the
 * rest by binary search in sorted inclusive ranges from the data tables, and Python's notion of
 * space by a fixed list.
 */
#include "engine/source/unicode_classes.hpp"

#include <algorithm>

#include "data/unicode_props.hpp"

namespace qm {

namespace {

bool in_ranges(std::span<const std::array<char32_t, 2>> ranges, char32_t c) {
  // The first run whose hi is not below c holds c if its lo is not above it.
  auto it = std::ranges::lower_bound(ranges, c, {}, [](const auto& r) { return r[1]; });
  return it != ranges.end() && (*it)[0] <= c;
}

}  // namespace

bool is_white_space(char32_t c) {
  // ASCII White_Space is the space plus tab through carriage return (9 to 13).
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return in_ranges(WHITE_SPACE_RANGES, c);
}

bool is_regex_word_char(char32_t c) {
  if (c < 0x80) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  }
  return in_ranges(REGEX_WORD_RANGES, c);
}

char32_t simple_fold_ascii(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + ('a' - 'A');
  if (c == U'\u017F') return U's';
  if (c == U'\u212A') return U'k';
  return c;
}

bool is_python_space(char32_t c) noexcept {
  if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace qm
