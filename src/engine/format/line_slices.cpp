/*
 * Slices lines by character columns, keeping what it found about the last line sliced, and counts
 * the bytes it scans.
 */
#include "engine/format/line_slices.hpp"

#include <algorithm>
#include <atomic>

namespace qm {

namespace {

std::atomic<std::uint64_t> bytes_scanned{0};

}  // namespace

std::string_view LineSlices::slice(std::uint32_t line, std::uint64_t start, std::uint64_t end) {
  if (line == 0 || line > lines_.size()) return {};
  const std::string_view text = lines_[line - 1];
  // Only a change of line rescans: the ASCII check, the offset table and the counter's growth
  // happen once per run of slices on one line.
  if (line != line_) {
    line_ = line;
    ascii_ = std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    chars_.reset();
    if (!ascii_) chars_.emplace(text);
    bytes_scanned.fetch_add(text.size(), std::memory_order_relaxed);
  }
  if (ascii_) {
    end = std::min<std::uint64_t>(end, text.size());
    start = std::min(start, end);
    return text.substr(start, end - start);
  }
  return chars_->slice(start, end);
}

std::uint64_t line_slice_bytes_scanned() noexcept { return bytes_scanned.load(std::memory_order_relaxed); }

}  // namespace qm
