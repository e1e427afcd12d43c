/*
 * Checks the word-character predicate and the range tables behind it. A generated list of
 * hexadecimal ranges is checked for its exact text, its size, its first and last entries and its
 * sorted, gapped order. The parser that reads such text is checked on malformed lines, and the
 * lazily built table is checked to be one object when first reached from several threads at once.
 * `is_word_char` is checked on chosen code points and then on every code point against a Python
 * 3.12 run, and two other generated property tables are checked to be well formed.
 */
#include "engine/source/word_chars.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "data/unicode_props.hpp"
#include "data/word_char_ranges.hpp"
#include "test_support.hpp"

namespace qm {
namespace {

TEST(WordChars, TableShape) {
  EXPECT_EQ(WORD_CHAR_RANGES_TEXT.size(), 8505u);
  EXPECT_TRUE(WORD_CHAR_RANGES_TEXT.ends_with("31350 323af\r\n"));
  const auto& r = *WORD_CHAR_RANGES;
  ASSERT_EQ(r.size(), 748u);
  const std::vector<HexRange> head = {{0x30, 0x39}, {0x41, 0x5a}, {0x5f, 0x5f}, {0x61, 0x7a},
                                      {0xaa, 0xaa}, {0xb2, 0xb3}, {0xb5, 0xb5}, {0xb9, 0xba},
                                      {0xbc, 0xbe}, {0xc0, 0xd6}, {0xd8, 0xf6}, {0xf8, 0x2c1}};
  const std::vector<HexRange> tail = {{0x2ceb0, 0x2ebe0}, {0x2f800, 0x2fa1d}, {0x30000, 0x3134a}, {0x31350, 0x323af}};
  EXPECT_EQ(std::vector(r.begin(), r.begin() + 12), head);
  EXPECT_EQ(std::vector(r.end() - 4, r.end()), tail);
  uint64_t points = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    ASSERT_LE(r[i].first, r[i].second);
    if (i > 0) {
      // Each range must start at least two past the previous end, so the table is sorted and a gap
      // always separates neighbouring ranges.
      ASSERT_GT(r[i].first, r[i - 1].second + 1);  // disjoint, never adjacent
    }
    // Ranges are inclusive: {0x30, 0x39} holds 0x39 - 0x30 + 1 = 10 code points.
    points += r[i].second - r[i].first + 1;
  }
  EXPECT_EQ(points, 137936u);
}

TEST(WordChars, Membership) {
  const std::pair<char32_t, bool> cases[] = {
      {'_', true},      {'7', true},      {'Q', true},      {U'\u00E9', true},  {U'\u00AA', true},
      {U'\u00B2', true}, {U'\u00BD', true}, {U'\u4E00', true}, {0x31350, true},   {U'\u2160', true},
      {U'\u2460', true}, {U'\u3007', true}, {U'\u2070', true}, {'0', true},       {'9', true},
      {0x323AF, true},  {'-', false},     {' ', false},     {U'\u00B7', false}, {U'\u0300', false},
      {U'\u0345', false}, {U'\u0903', false}, {U'\u200C', false}, {U'\u200D', false}, {U'\u203F', false},
      {0x323B0, false}, {':', false},     {'[', false},     {'@', false},       {'`', false},
      {'{', false},     {0x7F, false},    {0x2EBF0, false}, {0x105C0, false},   {0x10FFFF, false},
      {0x110000, false}, {0xFFFFFFFF, false},
  };
  for (const auto& [c, want] : cases) EXPECT_EQ(is_word_char(c), want) << std::hex << uint32_t(c);
}

TEST(WordChars, ParseHexRanges) {
  struct Case {
    std::string_view text;
    std::vector<HexRange> want;
  };
  // Lines that do not parse are skipped without failing the whole text, and a pair's order is not
  // checked: {0xffffffff, 0} is kept.
  const Case cases[] = {
      {"", {}},
      {"30 39\r\n41 5A\n", {{0x30, 0x39}, {0x41, 0x5a}}},
      {"zz 10\r\n5f 5f", {{0x5f, 0x5f}}},
      {"1010\n 10\n20 30", {{0x20, 0x30}}},
      {"+a +b\n+ 1\n1 +\n", {{0xa, 0xb}}},
      {"ffffffff 0\n100000000 1\n1 100000000\n0000000001 2", {{0xffffffff, 0}, {1, 2}}},
      {"1 2 3\n1 2\r\r\n4 5\r", {{4, 5}}},  // only one CR is removed
      {"1  2\n-1 2\n1 -2\n1 2x", {}},
      {"1\t2\n3 4", {{3, 4}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_hex_ranges(c.text), c.want) << testing::PrintToString(c.text);
}

TEST(WordChars, BuiltOnceFromAnyThread) {
  std::vector<const std::vector<HexRange>*> seen(8);
  std::vector<std::thread> threads;
  // `i` is captured by value because the loop changes it; each thread writes its own slot, so the
  // threads need no lock.
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &WORD_CHAR_RANGES.get(); });
  for (auto& t : threads) t.join();
  // One shared address across all eight threads shows the table was built once.
  for (auto* p : seen) EXPECT_EQ(p, seen[0]);
}

// The whole table against Python 3.12's str.isalnum().
TEST(WordChars, AgreesWithPython) {
  // One '1' or '0' per code point, underscore counted as a word character; the script ignores its
  // input file.
  const std::string out = test::run_python("word_chars", R"py(
print("".join("1" if chr(c).isalnum() or c == 0x5F else "0" for c in range(0x110000)))
)py", "");
  // At least, not equal: print appends a line break after the 0x110000 characters.
  ASSERT_GE(out.size(), 0x110000u);
  for (uint32_t c = 0; c < 0x110000; ++c) ASSERT_EQ(is_word_char(c), out[c] == '1') << std::hex << c;
}

// The generated property tables are sorted, disjoint and non-adjacent runs.
TEST(UnicodeProps, TablesAreWellFormed) {
  for (auto table : {WHITE_SPACE_RANGES, REGEX_WORD_RANGES}) {
    ASSERT_FALSE(table.empty());
    for (std::size_t i = 0; i < table.size(); ++i) {
      ASSERT_LE(table[i][0], table[i][1]);
      if (i > 0) {
        // The same sorted, non-adjacent rule as the word table above.
        ASSERT_GT(table[i][0], table[i - 1][1] + 1);
      }
    }
  }
  EXPECT_EQ(WHITE_SPACE_RANGES.size(), 10u);
}

}  // namespace
}  // namespace qm
