#pragma once
// Widths of lines in characters, slices by character positions, and the
// re-packing of one over-wide line at its top-level commas.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/format/format_tokens.hpp"

namespace qm {

// Characters (Unicode scalar values) of a UTF-8 text.
std::uint64_t char_count(std::string_view text) noexcept;

// The text from character index `start` up to `end` (exclusive); both are
// clamped to the text's length and `start` to `end`. UINT64_MAX as `end` means
// the end of the text.
std::string_view char_slice(std::string_view text, std::uint64_t start, std::uint64_t end) noexcept;

// The text with Python white space removed from both ends.
std::string_view trim_python_space(std::string_view text);

// A text sliced many times by character positions: the byte offset of every
// character is found once.
class CharIndex {
 public:
  explicit CharIndex(std::string_view text);
  std::uint64_t size() const noexcept { return offsets_.size() - 1; }
  // As char_slice, in constant time.
  std::string_view slice(std::uint64_t start, std::uint64_t end) const noexcept;

 private:
  std::string_view text_;
  std::vector<std::size_t> offsets_;  // of each character, then the text's end
};

// The largest character count among the lines; 0 for none.
std::uint64_t max_line_width(const std::vector<std::string>& lines) noexcept;

// The line cut after each comma at bracket depth 0 that is not one of a
// lambda's parameters or a comprehension's `for` target (the tokens' columns
// point into it) and packed greedily, several pieces to a line, under `width`, each
// new line indented with the line's leading spaces. The line itself, alone,
// when no narrower packing exists.
std::vector<std::string> pack_commas(std::string_view line, const std::vector<FormatToken>& tokens,
                                     std::uint64_t width);

}  // namespace qm
