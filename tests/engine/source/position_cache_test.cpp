// PositionCache gives exactly SourceFile::position: on long lines of mixed
// ASCII and multi-byte characters (any column, in any order), past a line's
// end, at the text's end, on line 0 and past the last line.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/source/position_cache.hpp"
#include "engine/source/source_file.hpp"

namespace qm {
namespace {

TEST(PositionCache, SameAsTheSourceConversion) {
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
  PositionCache cache(source);
  const uint32_t lines = static_cast<uint32_t>(source.line_starts.size());
  for (int i = 0; i < 20000; ++i) {
    const uint32_t line = static_cast<uint32_t>(rng() % (lines + 2));
    const uint32_t column = static_cast<uint32_t>(rng() % 14000);
    ASSERT_EQ(cache.position(line, column), source.position(line, column)) << line << ":" << column;
  }
  // Every column of a long line, backwards.
  for (uint32_t column = 12000; column-- > 0;) {
    ASSERT_EQ(cache.position(1, column), source.position(1, column)) << column;
  }
  ASSERT_EQ(cache.position(lines, static_cast<uint32_t>(text.size())),
            source.position(lines, static_cast<uint32_t>(text.size())));
}

}  // namespace
}  // namespace qm
