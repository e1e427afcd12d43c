// SourceFile::position counts characters through per-step marks rather than
// from the line's start; it must give what counting from the line's start
// gives: on long lines of mixed ASCII and multi-byte characters (any column,
// in any order), past a line's end, at the text's end, on line 0 and past the
// last line.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "engine/source/source_file.hpp"
#include "support/utf8.hpp"

namespace qm {
namespace {

// The conversion by plain counting.
Position counted(const SourceFile& source, uint32_t line, uint32_t byte_column) {
  const uint64_t size = source.text.size();
  auto at_offset = [&](uint64_t offset) {
    const auto l = static_cast<uint64_t>(std::ranges::upper_bound(source.line_starts, offset) -
                                         source.line_starts.begin());
    const uint64_t start = source.line_starts[l - 1];
    return Position{l, 1 + count_utf8_chars(source.text.substr(start, offset - start))};
  };
  if (line == 0) return at_offset(std::min<uint64_t>(byte_column, size));
  const uint64_t start = line - 1 < source.line_starts.size() ? source.line_starts[line - 1] : size;
  const uint64_t end = std::min<uint64_t>(start + byte_column, size);
  if (line < source.line_starts.size() && end >= source.line_starts[line]) return at_offset(end);
  return {line, 1 + count_utf8_chars(source.text.substr(start, end - start))};
}

TEST(SourcePosition, MarksGiveTheCountedPosition) {
  std::mt19937 rng(7);
  const char* pieces[] = {"a", "é", "€", "😀", " ", "bc"};
  const char* breaks[] = {"\n", "\r\n", "\r"};
  std::string text;
  for (int line = 0; line < 12; ++line) {
    const int length = line % 3 == 0 ? 3000 : line % 3 == 1 ? 20 : 700;
    for (int i = 0; i < length; ++i) text += pieces[rng() % 6];
    if (line != 11) text += breaks[rng() % 3];
  }
  const SourceFile source = SourceFile::index_lines(text);
  ASSERT_FALSE(source.char_marks.empty());
  const uint32_t lines = static_cast<uint32_t>(source.line_starts.size());
  for (int i = 0; i < 20000; ++i) {
    const uint32_t line = static_cast<uint32_t>(rng() % (lines + 2));
    const uint32_t column = static_cast<uint32_t>(rng() % 14000);
    ASSERT_EQ(source.position(line, column), counted(source, line, column)) << line << ":" << column;
  }
  for (uint32_t column = 12000; column-- > 0;) {
    ASSERT_EQ(source.position(1, column), counted(source, 1, column)) << column;
  }
  for (uint64_t offset = 0; offset <= text.size(); offset += 97) {
    ASSERT_EQ(source.offset_to_position(offset), counted(source, 0, static_cast<uint32_t>(offset)));
  }
  ASSERT_EQ(source.position(lines, static_cast<uint32_t>(text.size())),
            counted(source, lines, static_cast<uint32_t>(text.size())));
}

}  // namespace
}  // namespace qm
