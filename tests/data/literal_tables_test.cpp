// Shapes of the generated tables of the literal services: sizes, order and
// first and last entries as the generators promise them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "data/nfkc_tables.hpp"
#include "data/nonprintable_ranges.hpp"
#include "data/unicode_names.hpp"

namespace qm {
namespace {

TEST(NfkcTables, SizesAndOrder) {
  EXPECT_EQ(NFKC_DECOMPOSITION_INDEX.size(), 5857u);
  EXPECT_EQ(NFKC_DECOMPOSITION_POOL.size(), 9112u);
  EXPECT_EQ(NFKC_COMPOSITION_PAIRS.size(), 941u);
  EXPECT_EQ(NFKC_COMBINING_CLASSES.size(), 922u);
  EXPECT_EQ(NFKC_COMBINING_CLASSES.front().code_point, 0x300u);
  // is_sorted allows equal neighbours, so this checks order only, not uniqueness of code points.
  EXPECT_TRUE(std::is_sorted(NFKC_DECOMPOSITION_INDEX.begin(), NFKC_DECOMPOSITION_INDEX.end(),
                             [](auto& a, auto& b) { return a.code_point < b.code_point; }));
  // Pairs must be in lexicographic order by first, then second.
  EXPECT_TRUE(std::is_sorted(NFKC_COMPOSITION_PAIRS.begin(), NFKC_COMPOSITION_PAIRS.end(), [](auto& a, auto& b) {
    return a.first < b.first || (a.first == b.first && a.second < b.second);
  }));
  EXPECT_TRUE(std::is_sorted(NFKC_COMBINING_CLASSES.begin(), NFKC_COMBINING_CLASSES.end(),
                             [](auto& a, auto& b) { return a.code_point < b.code_point; }));
  // Each index entry's span [start, start + length) must lie inside the pool.
  for (const auto& d : NFKC_DECOMPOSITION_INDEX) ASSERT_LE(d.start + d.length, NFKC_DECOMPOSITION_POOL.size());
}

// Counts only '\n', so a CRLF-ended line is counted once.
std::size_t count_lines(std::string_view text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(UnicodeNames, SizesOrderAndUniqueness) {
  EXPECT_EQ(UNICODE_NAMES_BASE.size(), 1165464u);
  EXPECT_EQ(count_lines(UNICODE_NAMES_BASE), 35296u);
  EXPECT_EQ(UNICODE_NAMES_313.size(), 289u);
  EXPECT_EQ(count_lines(UNICODE_NAMES_313), 5u);
  EXPECT_EQ(UNICODE_NAMES_314.size(), 171091u);
  EXPECT_EQ(count_lines(UNICODE_NAMES_314), 5189u);
  // The three tables are contiguous in memory: each begins exactly where the one before it ends.
  EXPECT_EQ(UNICODE_NAMES_313.data(), UNICODE_NAMES_BASE.data() + UNICODE_NAMES_BASE.size());
  EXPECT_EQ(UNICODE_NAMES_314.data(), UNICODE_NAMES_313.data() + UNICODE_NAMES_313.size());
  std::set<std::string_view> all;
  for (std::string_view table : {UNICODE_NAMES_BASE, UNICODE_NAMES_313, UNICODE_NAMES_314}) {
    std::string_view previous;
    // Every line must end in CRLF. A missing terminator fails the assertion instead of looping.
    for (std::size_t pos = 0; pos < table.size();) {
      std::size_t eol = table.find("\r\n", pos);
      ASSERT_NE(eol, std::string_view::npos);
      std::string_view line = table.substr(pos, eol - pos);
      // The name is the text before the first ';', or the whole line when it has none.
      std::string_view name = line.substr(0, line.find(';'));
      ASSERT_LE(name.size(), 88u);
      ASSERT_TRUE(std::all_of(name.begin(), name.end(),
                              [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-'; }))
          << line;
      // Names rise strictly within each table, because previous is reset for every table.
      ASSERT_LT(previous, name);
      // The shared set makes a name repeated in any two tables fail, not just within one.
      ASSERT_TRUE(all.insert(name).second) << name;
      previous = name;
      pos = eol + 2;
    }
  }
}

TEST(NonprintableRanges, Shape) {
  EXPECT_EQ(NONPRINTABLE_RANGES_TEXT.size(), 8228u);
  EXPECT_EQ(count_lines(NONPRINTABLE_RANGES_TEXT), 712u);
  // Both ends are checked as exact text, including their CRLF terminators.
  EXPECT_TRUE(NONPRINTABLE_RANGES_TEXT.starts_with("0 1F\r\n"));
  EXPECT_TRUE(NONPRINTABLE_RANGES_TEXT.ends_with("\r\nE01F0 10FFFF\r\n"));
  EXPECT_FALSE(GRAPHEME_EXTEND_RANGES.empty());
  EXPECT_EQ(GRAPHEME_EXTEND_RANGES.front()[0], 0x300u);
}

}  // namespace
}  // namespace qm
