#pragma once
// Many position conversions over one SourceFile: the same results as
// SourceFile::position, without counting a long line's characters from its
// start for every column asked for (many names on one long line would cost
// quadratic work). A line longer than a few hundred bytes gets, on its first
// conversion, the character counts at fixed byte steps along it.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/source/source_file.hpp"

namespace qm {

class PositionCache {
 public:
  explicit PositionCache(const SourceFile& source) : source_(source) {}

  // SourceFile::position(line, byte_column).
  Position position(uint32_t line, uint32_t byte_column);

 private:
  static constexpr uint64_t STEP = 256;
  const SourceFile& source_;
  // Per long line: the characters that begin in the line's first k * STEP bytes.
  std::unordered_map<uint32_t, std::vector<uint64_t>> steps_;
};

}  // namespace qm
