// The model of what the interpreter's tokenize module makes of lone "\r" line
// ends: the texts it refuses that the compiler reads, the lines it reads in a
// way of its own, and, for every text of the table, the interpreters' own
// tokenize module agreeing.

#include "engine/format/tokenize_reading.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "format_test_support.hpp"

namespace qm {
namespace {

struct Case {
  std::string text;
  bool refused;
  std::vector<std::string> unfollowed;
};

const std::vector<Case> CASES = {
    // Read as the compiler reads them, or otherwise but without fault.
    {"x = 1\r \r", false, {}},
    {"x = 1\r", false, {}},
    {"\r", false, {}},
    {"x = 1\ry = 2\r", false, {}},
    {"x = 1\r\n\r\n", false, {}},
    {"x = (1,\r    2)\r", false, {}},
    {"x = (\r1)\r", false, {}},
    {"x = 1\r  # note\r", false, {}},
    {"x = 1\r'a'\r.5\r...\r", false, {}},
    {"x = 1\rrf'{a}'\r", false, {}},
    {"x = 1 + \\\r\n  2\r\n", false, {}},
    {"x = 1\r\\\ny = 2\n", false, {}},
    {"x = 1\r \x0c\r", false, {}},
    {"def f():\r    '''a\r\r\tb'''\r", false, {}},
    {"x = f'''\r\r{a}\r'''\r", false, {}},
    {"if a:\n  if b:\r    c = 1\n  d = 1\n", false, {}},
    {"if a:\n  b = 1\n  \r  c = 1\n", false, {}},
    // A lone "\r" followed by another, a control character, a non-ASCII
    // character or a backslash that no "\n" follows.
    {"x = 1\r\r", true, {}},
    {"\r\rx = 1\n", true, {}},
    {"x = 1\r  \r\r\n", true, {}},
    {"x = 1  # c\r\r", true, {}},
    {"x = (1,\r\r2)\r", true, {}},
    {"if a:\r\tb = 1\r", true, {}},
    {"x = 1\r\x0c\r", true, {}},
    {"x = 1\r\x0c\n", true, {}},
    {"x = 1\r\xc3\xa9 = 2\r", true, {}},
    {"x = 1\r\\\ry = 2\r", true, {}},
    // A backslash continuing a line that a lone "\r" ends.
    {"x = 1 + \\\r2\r", true, {}},
    // A dedent to a column that only a line after a lone "\r" opened.
    {"if a:\r  if b:\n      c = 1\n  d = 1\n", true, {}},
    // Lines read in a way of their own.
    {"x = 1\r# note\r", false, {"# note"}},
    {"x = 1\r# it's\r", false, {"# it's"}},
    {"x = 1\rf'{a}'\r", false, {"f'"}},
    {"x = 1\rx1 = 2\r", false, {"x1"}},
    {"x = 1\rx1 = 2\r# note\r", false, {"x1", "# note"}},
};

TokenizeReading reading_of(const std::string& text) {
  TokenizeReader reader(text);
  auto tokens = tokenize_for_format(normalize_newlines(text));
  EXPECT_TRUE(tokens.has_value()) << text;
  if (tokens) {
    for (const FormatToken& t : tokens->tokens) reader.token(t);
  }
  return reader.finish();
}

TEST(TokenizeReading, Cases) {
  test::MinorVersion version(12);
  for (const Case& c : CASES) {
    const TokenizeReading got = reading_of(c.text);
    EXPECT_EQ(got.refused, c.refused) << testing::PrintToString(c.text);
    if (!c.refused) {
      EXPECT_EQ(got.unfollowed, c.unfollowed) << testing::PrintToString(c.text);
    }
  }
}

TEST(TokenizeReading, AFormattedTextIsReadWhereverItsInputWas) {
  const TokenizeReading read, refused{true, {}}, comment{false, {"# note"}};
  EXPECT_TRUE(tokenize_reads_as_before(read, read));
  EXPECT_FALSE(tokenize_reads_as_before(read, refused));
  EXPECT_TRUE(tokenize_reads_as_before(refused, refused));
  EXPECT_TRUE(tokenize_reads_as_before(refused, comment));
  EXPECT_TRUE(tokenize_reads_as_before(comment, comment));
  EXPECT_FALSE(tokenize_reads_as_before(read, comment));
  EXPECT_FALSE(tokenize_reads_as_before(comment, read));
}

// Each text without lines of their own, with what the model makes of it, is
// handed to the interpreters' tokenize module (tools/format_safety/safety.py).
void expect_interpreter_agrees(std::uint32_t minor) {
  const auto dir = std::filesystem::path(QM_BINARY_DIR) / "tokenize_reading" / std::to_string(minor);
  std::filesystem::create_directories(dir);
  {
    std::ofstream in(dir / "in.bundle", std::ios::binary);
    int index = 0;
    for (const Case& c : CASES) {
      if (!c.unfollowed.empty()) continue;
      const std::string name = std::string(c.refused ? "refused" : "read") + "-" + std::to_string(index++);
      in << c.text.size() << ' ' << name << '\n' << c.text;
    }
  }
  const std::string command = std::string(QM_PYREF) + " --minor " + std::to_string(minor) + " " + QM_SOURCE_DIR +
                              "/tools/format_safety/safety.py tokenize " + (dir / "in.bundle").string();
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(TokenizeReadingDifferential, Tier312) { expect_interpreter_agrees(12); }
TEST(TokenizeReadingDifferential, Tier313) { expect_interpreter_agrees(13); }
TEST(TokenizeReadingDifferential, Tier314) { expect_interpreter_agrees(14); }

}  // namespace
}  // namespace qm
