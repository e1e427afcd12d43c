// format_source on hostile and large input: the check that the layout keeps
// every line where it was, form feeds in a line's margin, numbers before a
// ".", the f-strings of one long line cut in one look at it (counted work at n
// and 4n), and large texts, whose readings are made in more steps, formatted
// as their parts are.

#include "engine/format/format_source.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "engine/format/line_slices.hpp"
#include "support/stack_thread.hpp"
#include "format_test_support.hpp"

namespace qm {
namespace {

using test::format_of;
using test::MinorVersion;
using test::repeat;

TEST(FormatSource, KeepsLines) {
  struct Case {
    const char* before;
    const char* after;
    bool kept;
  };
  const Case cases[] = {
      {"", "", true},
      {"x=1", "x = 1\n", true},
      {"x=1\r", "x = 1\r", true},
      {"x=1\r\ny=2", "x = 1\r\ny = 2\r\n", true},
      {"x = 1  \n\t\n", "x = 1\n\n", true},
      {"   ", "", true},
      {"import sys\r \nx=1\n", "import sys\r \nx = 1\n", true},
      // A line emptied between "\r" and "\n": the two make one line end.
      {"import sys\r \nx=1\n", "import sys\r\nx = 1\n", false},
      // A line end lost, gained or changed in kind.
      {"x=1\ny=2\n", "x = 1y = 2\n", false},
      {"x=1\ny=2\n", "x = 1\ny = 2\n\n", false},
      {"x=1\ny=2", "x = 1\ny = 2\r\n", true},
      {"x=1\ny=2\n", "x = 1\r\ny = 2\n", false},
      // A character moved to another line, or changed.
      {"x=(1,\n2)\n", "x = (1\n, 2)\n", false},
      {"x=1\n", "x = 2\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(keeps_lines(c.before, c.after), c.kept) << c.before << " -> " << c.after;
}

// Every line stays where it was: the frame's line numbers are those of the
// input (notebook cells go through the same road).
TEST(FormatSource, LinesStayWhereTheyWere) {
  MinorVersion version(12);
  const std::pair<const char*, const char*> cases[] = {
      {"import sys\r \nprint(sys._getframe().f_lineno)\n", "import sys\r \nprint(sys._getframe().f_lineno)\n"},
      {"x=1\r \t\ny=2\r\n", "x = 1\r \t\ny = 2\r\n"},
  };
  for (const auto& [input, output] : cases) {
    for (std::optional<std::uint64_t> width : {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{40}}) {
      EXPECT_EQ(format_of(input, width), output) << input;
    }
  }
}

struct WidthCase {
  std::uint64_t width;
  bool hug;
  std::string input;
  std::string output;
};

const std::string A = repeat("a", 30), B = repeat("b", 38), C = repeat("c", 25);

// A form feed in a line's margin sets the column back to 0: the statement is
// laid out at the indentation after the last form feed, the margin kept.
const std::vector<WidthCase> FORM_FEEDS = {
    // Split at one bracket pair (phase 1), and laid out again (phase 2) with
    // hug or across lines.
    {40, false, "if True:\n\f    x = [" + A + ", " + B + ", " + C + "]\n",
     "if True:\n\f    x = [\n        " + A + ",\n        " + B + ",\n        " + C + "\n    ]\n"},
    {40, true, "if True:\n\f    x = [" + A + ", " + B + ", " + C + "]\n",
     "if True:\n\f    x = [\n        " + A + ",\n        " + B + ",\n        " + C + "]\n"},
    {40, false, "if True:\n\f    x = [" + A + ", " + B + ",\n " + C + "]\n",
     "if True:\n\f    x = [\n        " + A + ",\n        " + B + ",\n        " + C + "\n    ]\n"},
    {40, false, "if True:\n  \f    x = [" + A + ", " + B + ", " + C + "]\n",
     "if True:\n  \f    x = [\n        " + A + ",\n        " + B + ",\n        " + C + "\n    ]\n"},
    // A tab after the form feed leaves the statement alone, as any tab does.
    {40, true, "if True:\n\f\tx = [" + A + ", " + B + ",\n " + C + "]\n",
     "if True:\n\f\tx = [" + A + ", " + B + ",\n " + C + "]\n"},
};

// Joined lines keep a decimal integer apart from a "." that began the next
// line (straight after it, the "." would make it a float); other numbers take
// the "." as before.
const std::vector<WidthCase> NUMBERS_BEFORE_A_DOT = {
    {40, false, "x = (1024\n    .bit_length() + " + A + " + " + B + ")\n",
     "x = (\n    1024 .bit_length()\n    + " + A + "\n    + " + B + "\n)\n"},
    {40, true, "x = (1_000\n    .real + " + A + " + " + B + ")\n",
     "x = (\n    1_000 .real\n    + " + A + "\n    + " + B + "\n)\n"},
    {40, false, "x = (0x1f\n    .real + " + A + " + " + B + ", 1.5\n .real)\n",
     "x = (\n    0x1f.real\n    + " + A + "\n    + " + B + ",\n    1.5.real\n)\n"},
};

// Lone "\r" line ends: a line of blanks after one keeps its blanks (the
// interpreter's tokenize module refuses a lone "\r" that another "\r"
// follows), and the lines that a wrap adds end as the line they came from.
const std::vector<WidthCase> LONE_CRS = {
    {40, false, "x=1\r  \ry = [" + A + ", " + B + ", " + C + "]\r \t\r",
     "x = 1\r  \ry = [\r    " + A + ",\r    " + B + ",\r    " + C + "\r]\r \t\r"},
    {40, false, "if True:\r    x = [" + A + ", " + B + ", " + C + "]\r  \r    y=2\r",
     "if True:\r    x = [\r        " + A + ",\r        " + B + ",\r        " + C + "\r    ]\r  \r    y = 2\r"},
    {40, false, "from m import " + A + ", " + B + "\r  \r", "from m import (\r    " + A + ",\r    " + B + "\r)\r  \r"},
};

void expect_formats(const std::vector<WidthCase>& cases) {
  MinorVersion version(12);
  for (const WidthCase& c : cases) {
    EXPECT_EQ(format_of(c.input, c.width, c.hug), c.output) << "width " << c.width << " input: " << c.input;
    // Formatting the result again changes nothing.
    EXPECT_EQ(format_of(c.output, c.width, c.hug), c.output) << "width " << c.width << " again: " << c.input;
  }
}

TEST(FormatSource, FormFeedsInTheMargin) { expect_formats(FORM_FEEDS); }
TEST(FormatSource, NumbersBeforeADot) { expect_formats(NUMBERS_BEFORE_A_DOT); }
TEST(FormatSource, LoneCrLineEnds) { expect_formats(LONE_CRS); }

// The tables' outputs, checked by each tier's interpreter.
void expect_interpreter_agrees(std::uint32_t minor) {
  std::vector<std::pair<std::string_view, std::string_view>> pairs;
  for (const auto* table : {&FORM_FEEDS, &NUMBERS_BEFORE_A_DOT, &LONE_CRS}) {
    for (const WidthCase& c : *table) pairs.emplace_back(c.input, c.output);
  }
  test::expect_interpreter_accepts(minor, "format_source_tables", pairs);
}

TEST(FormatSourceDifferential, Tier312) { expect_interpreter_agrees(12); }
TEST(FormatSourceDifferential, Tier313) { expect_interpreter_agrees(13); }
TEST(FormatSourceDifferential, Tier314) { expect_interpreter_agrees(14); }

// The f-strings of an over-wide statement are cut whole from their line, which
// is looked at once for all of them: the bytes looked at grow with the text.
TEST(FormatSource, FStringsOfOneLineAreCutInOneLook) {
  MinorVersion version(12);
  for (std::string_view first : {"f\"{a}\"", "f\"\u00e9{a}\""}) {
    auto scanned = [&](std::size_t n) {
      std::string text = "print(" + std::string(first);
      for (std::size_t i = 0; i < n; ++i) text += fmt::format(", f\"{{a{:05}}}\"", i);
      text += ")\n";
      const std::uint64_t before = line_slice_bytes_scanned();
      const FormatResult result = format_source(text, 88, false);
      EXPECT_TRUE(std::holds_alternative<Formatted>(result)) << test::outcome_text(result).substr(0, 200);
      return line_slice_bytes_scanned() - before;
    };
    const std::uint64_t small = scanned(1000);
    const std::uint64_t large = scanned(4000);
    EXPECT_GT(small, 0u) << first;
    EXPECT_LE(large, 4 * small + 64) << first;
  }
}

// Chunks of code that format on their own: a large text made of them formats
// as each chunk does, though its readings drop the tree before the tokens are
// made and its tree is read again for the last proof.
TEST(FormatSource, LargeTextsFormatAsTheirParts) {
  MinorVersion version(12);
  const std::string chunk =
      "def function_name(argument_one, argument_two=None, *rest, **options):\n"
      "    value=argument_one+argument_two*3  # a comment  \n"
      "    text=f'{value!r:>{width}} and {other}'+'tail'\n"
      "    doc='''a string\n"
      "over lines  '''\n"
      "    result = compute(first_argument, second_argument, third_argument, fourth_argument)\n"
      "    return [item for item in result if item is not None and item!=value]\n"
      "\n"
      "class Example(Base,metaclass=Meta):\n"
      "    attribute :int=5\n"
      "    other = {'key':value , 'k2':(1,2)}\n";
  std::string crlf_chunk;
  for (char c : chunk) crlf_chunk += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& piece : {chunk, crlf_chunk}) {
    const std::size_t copies = LARGE_TEXT_BYTES / piece.size() + 1;
    const std::string large = repeat(piece, copies);
    ASSERT_TRUE(is_large_text(large));
    for (std::optional<std::uint64_t> width : {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{60}}) {
      const std::string part = format_of(piece, width);
      ASSERT_FALSE(part.starts_with("<")) << part;
      ASSERT_NE(part, piece);
      std::string whole;
      ASSERT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, [&] { whole = format_of(large, width); }));
      EXPECT_TRUE(whole == repeat(part, copies)) << (width ? *width : 0) << ": " << whole.substr(0, 300);
    }
  }
}

}  // namespace
}  // namespace qm
