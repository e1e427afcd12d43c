/*
 * Parses a text table of hexadecimal "lo hi" lines into inclusive ranges, builds the built-in
 * word-character table from it once on first use, and tests code points against it by binary
 * search, with ASCII answered directly.
 */
#include "engine/source/word_chars.hpp"

#include <algorithm>
#include <optional>

#include "data/word_char_ranges.hpp"

namespace qm {

namespace {

std::optional<uint32_t> parse_hex_u32(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : s) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + static_cast<uint64_t>(digit);
    // Checked after each digit, so the 64-bit value cannot overflow: "FFFFFFFF" passes, while
    // "100000000" fails at its ninth digit.
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

std::vector<HexRange> parse_hex_ranges(std::string_view table) {
  std::vector<HexRange> out;
  out.reserve(4);
  while (!table.empty()) {
    const std::size_t eol = table.find('\n');
    std::string_view line = table.substr(0, eol);
    // A last line without LF takes the rest of the table.
    table.remove_prefix(eol == std::string_view::npos ? table.size() : eol + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t space = line.find(' ');
    // A leading space would leave lo empty, so the line is dropped; everything after the first
    // space must parse as hi, so "1 2 3" is dropped too.
    if (space == std::string_view::npos || space == 0) continue;
    const auto lo = parse_hex_u32(line.substr(0, space));
    const auto hi = parse_hex_u32(line.substr(space + 1));
    if (lo && hi) out.emplace_back(*lo, *hi);
  }
  return out;
}

const std::vector<HexRange>& WordCharRanges::get() const {
  // Never destroyed: workers may still read it while the process exits.
  static const auto& ranges = *new std::vector<HexRange>(parse_hex_ranges(WORD_CHAR_RANGES_TEXT));
  return ranges;
}

bool is_word_char(uint32_t c) {
  if (c < 0x80) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  }
  const auto& ranges = WORD_CHAR_RANGES.get();
  // The last range whose lo is not above c.
  auto it = std::ranges::upper_bound(ranges, c, {}, &HexRange::first);
  // it == begin means that c lies below every range.
  return it != ranges.begin() && c <= std::prev(it)->second;
}

}  // namespace qm
