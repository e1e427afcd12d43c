#pragma once
// Slices of a text's lines by character columns, many from the same lines:
// each line is looked at once, not once per slice.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/format/line_measures.hpp"

namespace qm {

// Slices of the lines (FormatTokens::lines) as char_slice cuts them. The line
// last sliced is kept: an ASCII line is sliced by its bytes, any other through
// its characters' offsets, found once.
class LineSlices {
 public:
  explicit LineSlices(const std::vector<std::string_view>& lines) noexcept : lines_(lines) {}
  // Characters [start, end) of 1-based line `line` (clamped as char_slice
  // clamps them); a line outside the text is empty.
  std::string_view slice(std::uint32_t line, std::uint64_t start, std::uint64_t end);

 private:
  const std::vector<std::string_view>& lines_;
  std::uint32_t line_ = 0;  // the line looked at last; 0 for none
  bool ascii_ = false;
  std::optional<CharIndex> chars_;
};

// Bytes of lines that slices have looked at, over the process (the work of
// LineSlices, for tests).
std::uint64_t line_slice_bytes_scanned() noexcept;

}  // namespace qm
