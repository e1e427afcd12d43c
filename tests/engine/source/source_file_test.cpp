#include "engine/source/source_file.hpp"

#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "support/internal_failure.hpp"
#include "test_support.hpp"

namespace qm {
namespace {

using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;

SourceFile file_of(std::string_view text) { return SourceFile::build(text, Ranges{}); }

TEST(SourceFile, LineStructure) {
  struct Case {
    std::string_view text;
    std::vector<std::string_view> lines;
    std::vector<uint64_t> starts;
  };
  const Case cases[] = {
      {"", {}, {0}},
      {"a\nb", {"a", "b"}, {0, 2}},
      {"a\n", {"a"}, {0, 2}},
      {"a\r\nb", {"a", "b"}, {0, 3}},
      {"a\rb", {"a", "b"}, {0, 2}},
      {"\r\r\n", {"", ""}, {0, 1, 3}},
      {"\n\r", {"", ""}, {0, 1, 2}},
      {"\n", {""}, {0, 1}},
      {"x", {"x"}, {0}},
      {"\xC3\xA9\r\n\r\n\xE2\x82\xAC", {"\xC3\xA9", "", "\xE2\x82\xAC"}, {0, 4, 6}},
  };
  for (const auto& c : cases) {
    const SourceFile f = file_of(c.text);
    EXPECT_EQ(f.lines, c.lines) << testing::PrintToString(c.text);
    EXPECT_EQ(f.line_starts, c.starts) << testing::PrintToString(c.text);
    EXPECT_EQ(f.text.data(), c.text.data());
  }
}

TEST(SourceFile, Positions) {
  struct Case {
    std::string_view text;
    bool by_offset;
    uint64_t line_or_offset;
    uint32_t column;
    Position want;
  };
  const Case cases[] = {
      {"a\n", true, 2, 0, {2, 1}},
      {"a\n", true, 1, 0, {1, 2}},  // the terminator belongs to the line it ends
      {"a\r\nb", true, 2, 0, {1, 3}},
      {"a\r\nb", true, 3, 0, {2, 1}},
      {"", false, 1, 0, {1, 1}},
      {"", true, 0, 0, {1, 1}},
      {"\xC3\xA9 = 1", false, 1, 2, {1, 2}},
      {"\xC3\xA9 = 1", false, 1, 4, {1, 4}},
      {"ab\ncd", false, 1, 50, {2, 3}},  // clamped to the end, on line 2
      {"ab\ncd", false, 1, 3, {2, 1}},   // just past the terminator
      {"ab\ncd", false, 1, 2, {1, 3}},   // on the terminator
      {"ab\r\ncd", false, 1, 3, {1, 4}},  // the LF of CR LF still ends line 1
      {"ab\ncd", false, 0, 4, {2, 2}},   // line 0: the column is an offset
      {"ab\ncd", false, 0, 99, {2, 3}},
      {"ab\ncd", false, 9, 3, {9, 1}},   // beyond the text
      {"ab\ncd", false, 3, 0, {3, 1}},
      {"ab\n", false, 2, 5, {2, 1}},     // the text ends with a terminator
      {"ab\ncd", false, 2, 50, {2, 3}},
      {"\xE2\x82\xAC\xE2\x82\xAC", false, 1, 4, {1, 3}},  // inside a character: the ones begun before
  };
  for (const auto& c : cases) {
    const SourceFile f = file_of(c.text);
    const Position got = c.by_offset ? f.offset_to_position(c.line_or_offset)
                                     : f.position(static_cast<uint32_t>(c.line_or_offset), c.column);
    EXPECT_EQ(got, c.want) << testing::PrintToString(c.text) << " " << c.line_or_offset << "," << c.column;
  }
}

TEST(SourceFile, OffsetBeyondTheTextIsAnInternalFailure) {
  const SourceFile f = file_of("ab");
  EXPECT_EQ(f.offset_to_position(2), (Position{1, 3}));
  EXPECT_THROW(f.offset_to_position(3), InternalFailure);
}

// Both conversions against a character-by-character count, over random texts
// of LF, CR, CR LF, ASCII and multi-byte characters (long ASCII runs included,
// for the eight-byte counting path).
TEST(SourceFile, PositionsAgreeWithANaiveCount) {
  const std::string pieces[] = {"\n", "\r", "\r\n", "a", "bcdefghijklmnopq", " ", "\xC3\xA9",
                                "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xE2\x80\xA8"};
  std::mt19937 rng(2024);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int n = std::uniform_int_distribution<int>(0, 60)(rng);
    for (int k = 0; k < n; ++k) text += pieces[rng() % std::size(pieces)];
    const SourceFile f = file_of(text);

    // naive[o]: the position of every character boundary o (and of the end).
    std::vector<std::optional<Position>> naive(text.size() + 1);
    std::vector<uint64_t> starts{0};
    uint64_t line = 1, column = 1;
    for (std::size_t i = 0; i < text.size();) {
      naive[i] = Position{line, column};
      const unsigned char b = text[i];
      const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        naive[i + 1] = Position{line, column + 1};
        i += 2;
      } else {
        i += len;
      }
      if (b == '\n' || b == '\r') {
        ++line;
        column = 1;
        starts.push_back(i);
      } else {
        ++column;
      }
    }
    naive[text.size()] = Position{line, column};
    ASSERT_EQ(f.line_starts, starts);

    for (std::size_t o = 0; o <= text.size(); ++o) {
      if (!naive[o]) continue;
      ASSERT_EQ(f.offset_to_position(o), *naive[o]) << testing::PrintToString(text) << " @" << o;
    }
    for (uint32_t l = 0; l <= starts.size() + 1; ++l) {
      for (uint32_t c = 0; c <= text.size() + 2; ++c) {
        const uint64_t start = l == 0 ? 0 : l - 1 < starts.size() ? starts[l - 1] : text.size();
        const uint64_t end = std::min<uint64_t>(start + c, text.size());
        if (!naive[end]) continue;  // inside a character: outside the contract
        Position want;
        if (l == 0 || (l < starts.size() && end >= starts[l])) {
          want = *naive[end];
        } else if (l > starts.size()) {
          want = {l, 1};
        } else {
          want = {l, naive[end]->column - naive[start]->column + 1};
        }
        ASSERT_EQ(f.position(l, c), want) << testing::PrintToString(text) << " " << l << "," << c;
      }
    }
  }
}

TEST(SourceFile, NamePosition) {
  struct Case {
    std::string_view text;
    uint32_t line, column;
    std::string_view name;
    Position want;
  };
  const Case cases[] = {
      {"async  def\tfoo(x):", 1, 0, "foo", {1, 12}},
      {"    class Foo:", 1, 4, "Foo", {1, 11}},
      {"def(", 1, 0, "", {1, 1}},
      {"deffoo", 1, 0, "foo", {1, 1}},
      {"define foo", 1, 0, "foo", {1, 1}},
      {"def foo():", 1, 0, "bar", {1, 1}},
      {"def foo():", 1, 0, "fo", {1, 5}},  // a byte-prefix test
      {"x\ndef f(): pass", 2, 0, "f", {2, 5}},
      {"\xC3\xA9; def \xC3\xA9t\xC3\xA9():", 1, 4, "\xC3\xA9t\xC3\xA9", {1, 8}},
      {"def\xC2\xA0\xE3\x80\x80" "f():", 1, 0, "f", {1, 6}},  // Unicode white space
      {"def\x1c" "f():", 1, 0, "f", {1, 1}},                 // U+001C is no White_Space
      {"asyncdef f():", 1, 0, "f", {1, 1}},
      {"async def", 1, 0, "", {1, 1}},
      {"async", 1, 0, "", {1, 1}},
      {"async f():", 1, 0, "f", {1, 1}},
      {"class\tC(B):", 1, 0, "C", {1, 7}},
      {"clas C:", 1, 0, "C", {1, 1}},
      {"def", 1, 0, "", {1, 1}},
      {"def ", 1, 0, "", {1, 5}},
      {"def f", 1, 9, "f", {1, 6}},  // the column is clamped to the text's end: nothing left
      {"def f", 3, 0, "f", {3, 1}},  // beyond the last line
      {"x\ndef f", 1, 2, "f", {2, 5}},  // the column reaches line 2
      {"x\ndef f", 1, 3, "f", {2, 2}},  // ... inside its keyword
      {"    def\r\nf():", 1, 4, "f", {1, 5}},  // white space never crosses the line's end
  };
  for (const auto& c : cases) {
    const SourceFile f = file_of(c.text);
    EXPECT_EQ(f.name_position(c.line, c.column, c.name), c.want)
        << testing::PrintToString(c.text) << " " << c.line << "," << c.column;
  }
}

TEST(SourceFile, BuildReadsTheCommentsIntoTheNoqaMap) {
  // Comment ranges may come as pairs or as any record that unpacks into two.
  struct Range {
    uint64_t start, end;
  };
  const std::string_view text = "x = 1  # noqa: E501\ny = '# noqa'\nz = 2  # NOQA\n";
  const std::vector<Range> comments{{7, 19}, {40, 46}};
  const SourceFile f = SourceFile::build(text, comments);
  ASSERT_NE(f.noqa.find(1), nullptr);
  EXPECT_EQ(f.noqa.find(1)->codes, std::vector<std::string>{"E501"});
  EXPECT_EQ(f.noqa.find(2), nullptr);  // inside a string: no comment token
  ASSERT_NE(f.noqa.find(3), nullptr);
  EXPECT_EQ(f.noqa.find(3)->kind, NoqaEntry::Kind::Blanket);
}

}  // namespace
}  // namespace qm
