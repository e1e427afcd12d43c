/*
 * Answers SourceFile::position queries, handing lines outside the table, columns that reach the
 * line's end and columns under two steps back to the source. For the rest it keeps, per line, the
 * character counts at every STEP bytes and counts only the bytes past the last step.
 */
#include "engine/source/position_cache.hpp"

#include <algorithm>

#include "support/utf8.hpp"

namespace qm {

Position PositionCache::position(uint32_t line, uint32_t byte_column) {
  const std::string_view text = source_.text;
  const std::vector<uint64_t>& starts = source_.line_starts;
  if (line == 0 || line - 1 >= starts.size()) return source_.position(line, byte_column);
  const uint64_t start = starts[line - 1];
  const uint64_t line_end = line < starts.size() ? starts[line] : text.size();
  const uint64_t end = std::min<uint64_t>(start + byte_column, text.size());
  // Past the line's end (or a short column): the source's own conversion.
  if (end >= line_end || end - start < 2 * STEP) return source_.position(line, byte_column);
  std::vector<uint64_t>& counts = steps_[line];
  if (counts.empty()) {
    counts.push_back(0);
    for (uint64_t at = start; at + STEP <= line_end; at += STEP)
      counts.push_back(counts.back() + count_utf8_chars(text.substr(at, STEP)));
  }
  // Column 600: k = 2, so counts[2] plus the characters in bytes 512 to 599.
  const uint64_t k = (end - start) / STEP;
  const uint64_t from = start + k * STEP;
  return {line, 1 + counts[k] + count_utf8_chars(text.substr(from, end - from))};
}

}  // namespace qm
