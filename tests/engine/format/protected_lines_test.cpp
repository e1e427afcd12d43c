/*
 * Tests the text layer the formatter works on: line endings and line splitting, the margin and
 * indentation of a line, lexing into tokens with character columns and grouping them by line,
 * spotting type-ignore comments and fmt directives, and choosing the lines kept as written.
 * protected_lines needs both a parsed body and a token table of the same text, and protected_of
 * builds the two. The last test checks is_python_space against an interpreter's str.isspace over
 * every code point.
 */
#include "engine/format/protected_lines.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "engine/format/format_tokens.hpp"
#include "format_test_support.hpp"

namespace qm {
namespace {

using test::MinorVersion;

TEST(FormatText, NormalizeNewlines) {
  EXPECT_EQ(normalize_newlines("a\r\nb\rc"), "a\nb\nc");
  // A lone \r and a \r\n each become one \n, so "\r\r\n" gives two newlines, while "\n\r" is two
  // separate endings.
  EXPECT_EQ(normalize_newlines("\r\r\n"), "\n\n");
  EXPECT_EQ(normalize_newlines("\n\r"), "\n\n");
  EXPECT_EQ(normalize_newlines("abc"), "abc");
}

TEST(FormatText, SplitLinesKeepTerminators) {
  using V = std::vector<std::string_view>;
  // The result alternates line text and terminator and ends with the text after the last
  // terminator, so its count is always odd, and an empty input is one empty line.
  EXPECT_EQ(split_lines_keep_terminators("\r\r\n"), (V{"", "\r", "", "\r\n", ""}));
  EXPECT_EQ(split_lines_keep_terminators("a\n"), (V{"a", "\n", ""}));
  EXPECT_EQ(split_lines_keep_terminators("a\r\nb"), (V{"a", "\r\n", "b"}));
  EXPECT_EQ(split_lines_keep_terminators(""), (V{""}));
  EXPECT_EQ(split_lines_keep_terminators("a\rb\n\r"), (V{"a", "\r", "b", "\n", "", "\r", ""}));
}

// The interpreter's reading of a line's margin: a form feed sets the column
// back to 0, so the indentation is what follows the last one.
TEST(FormatText, LineIndentation) {
  // A vertical tab ends the scan at once, so that line has neither margin nor indentation, and a
  // form feed after the text plays no part.
  const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
      {"x", "", ""},
      {"    x = 1", "", "    "},
      {"\t  x", "", "\t  "},
      {"\f    x", "\f", "    "},
      {"  \f\t\f  x\f", "  \f\t\f", "  "},
      {"  \f", "  \f", ""},
      {"\v  x", "", ""},
  };
  for (const auto& [line, margin, indentation] : cases) {
    const LineIndentation got = line_indentation(line);
    EXPECT_EQ(got.margin, margin) << line;
    EXPECT_EQ(got.indentation, indentation) << line;
  }
}

TEST(FormatText, TokensAndLines) {
  MinorVersion version(12);
  auto tokens = tokenize_for_format("x = 1\n");
  ASSERT_TRUE(tokens);
  // Lines hold no terminators, and a final newline leaves an empty last line.
  EXPECT_EQ(tokens->lines, (std::vector<std::string_view>{"x = 1", ""}));
  EXPECT_EQ(tokenize_for_format("")->lines, (std::vector<std::string_view>{""}));
  // Tokens come by ascending start, which the searches by start rely on.
  EXPECT_TRUE(std::ranges::is_sorted(tokens->tokens, {}, start_of));
  // Columns count characters.
  auto wide = tokenize_for_format("\u00e9 = '\u4e2d' + b\n");
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->tokens[4].text, "b");
  // In "é = '中' + b" the b starts at character 10; counted in bytes it would start at 13.
  EXPECT_EQ(wide->tokens[4].start_col, 10u);
  auto bad = tokenize_for_format("x = 'abc\n");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().line, 1u);
}

TEST(FormatText, TokensByLine) {
  MinorVersion version(12);
  auto tokens = tokenize_for_format("x = '''a\nb'''  # c\nif y:\n    z\n");
  ASSERT_TRUE(tokens);
  LineTokens by_line = tokens_by_line(tokens->tokens);
  auto texts = [&](std::uint32_t line) {
    std::vector<std::string> out;
    for (const FormatToken& t : by_line[line]) out.push_back(std::string(t.text));
    return out;
  };
  // The string spanning lines 1 and 2 is left out; the comment stays.
  EXPECT_EQ(texts(1), (std::vector<std::string>{"x", "="}));
  EXPECT_EQ(texts(2), (std::vector<std::string>{"# c"}));
  EXPECT_EQ(texts(3), (std::vector<std::string>{"if", "y", ":"}));
  EXPECT_EQ(texts(4), (std::vector<std::string>{"z"}));
}

TEST(FormatText, ClassifyTypeComment) {
  // Ignore needs lowercase "type:" after the hash and optional spaces, then "ignore" at a word's
  // end. An underscore after ignore still counts, but a letter, digit or é makes the comment
  // Other, and a space before the colon or a capital T gives None.
  const std::pair<const char*, TypeComment> cases[] = {
      {"# type: ignore", TypeComment::Ignore},
      {"#type:ignore[attr-defined]", TypeComment::Ignore},
      {"# type: ignore # x", TypeComment::Ignore},
      {"# type:\tignore_", TypeComment::Ignore},
      {"# type: int", TypeComment::Other},
      {"# type: ignored", TypeComment::Other},
      {"# type: ignore2", TypeComment::Other},
      {"# type: ignore\u00e9", TypeComment::Other},
      {"# type: ign", TypeComment::Other},
      {"# Type: ignore", TypeComment::None},
      {"# type : ignore", TypeComment::None},
      {"x", TypeComment::None},
      {"", TypeComment::None},
  };
  for (auto [text, want] : cases) EXPECT_EQ(classify_type_comment(text), want) << text;
}

TEST(FormatText, CommentDirective) {
  // The directive may follow another comment, and Unicode spaces and \x1f count as white space.
  // The first directive found wins, so skip before off gives Skip. A word running on past off, a
  // space before the colon, or capitals give None.
  const std::pair<const char*, FormatDirective> cases[] = {
      {"# fmt: off", FormatDirective::Off},
      {"# fmt:off", FormatDirective::Off},
      {"#fmt: off", FormatDirective::Off},
      {"# note # fmt: off, please", FormatDirective::Off},
      {"#\u3000fmt:\u2003on", FormatDirective::On},
      {"#\x1f fmt: skip", FormatDirective::Skip},
      {"# fmt: skip # fmt: off", FormatDirective::Skip},
      {"# fmt: offset", FormatDirective::None},
      {"# fmt: off_x", FormatDirective::None},
      {"# fmt: off\u00e9", FormatDirective::None},
      {"# fmt : off", FormatDirective::None},
      {"# FMT: off", FormatDirective::None},
      {"# fmt: of", FormatDirective::None},
  };
  for (auto [text, want] : cases) EXPECT_EQ(comment_directive(text), want) << text;
}

std::vector<std::uint32_t> protected_of(std::string_view text, bool string_expressions) {
  auto module = parse_for_check(text);
  EXPECT_TRUE(module) << text;
  auto tokens = tokenize_for_format(text);
  EXPECT_TRUE(tokens) << text;
  if (!module || !tokens) return {};
  // The flag decides whether the lines of f-strings and t-strings are protected.
  LineSet set = protected_lines(*tokens, module->body, string_expressions);
  return set.sorted();
}

TEST(FormatText, ProtectedLines) {
  MinorVersion version(14);
  using L = std::vector<std::uint32_t>;
  struct Case {
    const char* text;
    L with_strings;
    L without;
  };
  // An off protects through the next on, and a second off adds nothing; with no on it runs to the
  // end, and a lone on protects just its own line. A backslash continuation, or a comment ending
  // in a backslash even with blanks after it, protects its line and the next. A comment inside
  // brackets protects only its own line. Triple-quoted plain strings are protected with or without
  // the flag.
  const Case cases[] = {
      {"a = 1\nb = f'{a}'\nc = t'{a}'\n", {2, 3}, {}},
      {"a = f'''\n{b}\n'''\nc = 1\n", {1, 2, 3}, {}},
      {"x = '''a\nb\nc'''\ny = 1\n", {1, 2, 3}, {1, 2, 3}},
      {"x = 1\n# fmt: off\ny = 2\n# fmt: off\nz = 3\n# fmt: on\nw = 4\n", {2, 3, 4, 5, 6}, {2, 3, 4, 5, 6}},
      {"x = 1\n# fmt: off\ny = 2\n\nz = 3", {2, 3, 4, 5}, {2, 3, 4, 5}},
      {"x = 1\n# fmt: on\ny = 2\n", {2}, {2}},
      {"x = 1  # fmt: skip\ny = 2\n", {1}, {1}},
      {"x = 1 + \\\n  2\ny = 3\n", {1, 2}, {1, 2}},
      {"x = 1  # c \\ \t\ny = 2\nz = 3\n", {1, 2}, {1, 2}},
      {"x = 1  # ends \\\ny = 2\nz = 3\n", {1, 2}, {1, 2}},
      {"x = (1 +  # c\n     2)\n", {1}, {1}},
      {"x = [f'{a}' for a in b\n     if a]\n", {1}, {}},
      {"x = f'{a:{b}}' \\\n  'c'\n", {1, 2}, {1, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(protected_of(c.text, true), c.with_strings) << c.text;
    EXPECT_EQ(protected_of(c.text, false), c.without) << c.text;
  }
}

TEST(FormatText, ParseForCheck) {
  MinorVersion version(12);
  EXPECT_TRUE(parse_for_check("x = 1\n"));
  auto nul = parse_for_check(std::string("x = 1\n\0", 7));
  ASSERT_FALSE(nul);
  // A null byte is refused with the interpreter's message instead of failing at a line.
  EXPECT_EQ(nul.error(), FormatResult(Refused{"source code string cannot contain null bytes"}));
  auto bad = parse_for_check("x = 1\ndef f(:\n");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), FormatResult(Failed{"invalid syntax", 2}));
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// The white space of the directive search is exactly what str.isspace() holds for.
TEST(FormatText, PythonSpaceMatchesTheInterpreter) {
  // Through the command in QM_PYREF at minor 12, this prints on one line, space-separated, every
  // code point whose character str.isspace() accepts.
  const std::string command = std::string(QM_PYREF) +
                              " --minor 12 -c \"print(' '.join(str(c) for c in range(0x110000) if chr(c).isspace()))\"";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string answer;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) answer.append(buffer, n);
  // A nonzero status stops the test before the two outputs are compared.
  ASSERT_EQ(pclose(pipe), 0);
  std::string ours;
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (is_python_space(c)) ours += (ours.empty() ? "" : " ") + std::to_string(static_cast<std::uint32_t>(c));
  }
  // print ends its line with a newline, which the string built here lacks.
  EXPECT_EQ(ours + "\n", answer);
}

}  // namespace
}  // namespace qm
