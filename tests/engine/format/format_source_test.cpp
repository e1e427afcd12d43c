// format_source on its own: the check that the layout keeps every line where
// it was, and large texts, whose readings are made in more steps, formatted as
// their parts are.

#include "engine/format/format_source.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  std::size_t copies = LARGE_TEXT_BYTES / chunk.size() + 1;
  const std::string large = repeat(chunk, copies);
  ASSERT_TRUE(is_large_text(large));
  for (std::optional<std::uint64_t> width : {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{60}}) {
    const std::string part = format_of(chunk, width);
    ASSERT_FALSE(part.starts_with("<")) << part;
    std::string whole;
    ASSERT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, [&] { whole = format_of(large, width); }));
    EXPECT_TRUE(whole == repeat(part, copies)) << (width ? *width : 0) << ": " << whole.substr(0, 300);
  }
}

}  // namespace
}  // namespace qm
