#pragma once
// The word characters of Python's str patterns ("\w": str.isalnum() or "_",
// Unicode 15.0.0), parsed once from the built-in text table.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

using HexRange = std::pair<uint32_t, uint32_t>;  // inclusive (lo, hi)

// Parses a table of "lo hi" lines (hexadecimal, LF or CR LF ended). A line
// without a space, with an empty first part, or with a part that is not a
// 32-bit hexadecimal number (one optional leading "+") is skipped.
std::vector<HexRange> parse_hex_ranges(std::string_view table);

// The parsed built-in table: built on first use (safely from any thread), then
// read-only for the rest of the process.
struct WordCharRanges {
  const std::vector<HexRange>& get() const;
  const std::vector<HexRange>& operator*() const { return get(); }
  const std::vector<HexRange>* operator->() const { return &get(); }
};
inline constexpr WordCharRanges WORD_CHAR_RANGES{};

// Whether the code point is a word character; ASCII needs no table.
bool is_word_char(uint32_t c);

}  // namespace qm
