// find_word_position: the first whole-word occurrence of a name in the lines a
// node spans, from the node's start on its first line.
#include "engine/compat_pycodestyle/word_position.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

struct Case {
  const char* text;
  Loc loc;  // 1-based lines, 0-based byte columns
  const char* name;
  Position expected;
};

TEST(FindWordPosition, WholeWordsFromTheNodeStart) {
  const Case cases[] = {
      {"global l\n", {1, 0, 1, 8}, "l", {1, 8}},
      // The l at the start of a longer name is not a whole word.
      {"except lookup_error as l:\n", {1, 0, 1, 24}, "l", {1, 24}},
      {"x = l_ + _l + l2 + l\n", {1, 0, 1, 20}, "l", {1, 20}},
      // The search starts at the node's own column.
      {"l = 1; global l\n", {1, 7, 1, 15}, "l", {1, 15}},
      // Later lines are searched from their start, up to the end line.
      {"global (\n  a, l)\n", {1, 0, 2, 6}, "l", {2, 6}},
      {"global a\nl = 1\n", {1, 0, 1, 8}, "l", {1, 1}},
      // Not found: the node's own position.
      {"global lo\n", {1, 0, 1, 9}, "l", {1, 1}},
      {"  x = 1\n", {1, 2, 1, 7}, "y", {1, 3}},
      {"x = 1\n", {1, 0, 1, 5}, "", {1, 1}},
      // An end line before the start line searches the start line alone, and the
      // search stops at the last line of the file.
      {"a\nb l\n", {2, 0, 1, 0}, "l", {2, 3}},
      {"a\nb\n", {1, 0, 9, 0}, "l", {1, 1}},
      // Columns count characters; a non-ASCII letter is a word character, a
      // non-ASCII symbol is not.
      {"\xc3\xa9 = \xc3\xa9l + l\n", {1, 0, 1, 12}, "l", {1, 10}},
      {"\xe2\x86\x92l = 1\n", {1, 0, 1, 8}, "l", {1, 2}},
      {"x = \xe6\x97\xa5\xe6\x9c\xac + \xe6\x97\xa5\n", {1, 0, 1, 1}, "\xe6\x97\xa5", {1, 10}},
      // A line past the text gives the fallback position of the line.
      {"x\n", {5, 0, 5, 1}, "x", {5, 1}},
  };
  for (const Case& c : cases) {
    const SourceFile source = SourceFile::index_lines(c.text);
    const Position p = find_word_position(source, c.loc, c.name);
    EXPECT_EQ(p.line, c.expected.line) << c.text;
    EXPECT_EQ(p.column, c.expected.column) << c.text;
  }
}

TEST(FindWordPosition, LongLineIsSearchedOnce) {
  // A name that stands only inside longer words: every candidate is skipped
  // one character further, so the search stays proportional to the line.
  std::string text = "global " + std::string(200000, 'l') + "\n";
  const SourceFile source = SourceFile::index_lines(text);
  const Position p = find_word_position(source, {1, 0, 1, 200007}, "l");
  EXPECT_EQ(p, (Position{1, 1}));
}

}  // namespace
}  // namespace qm
