// strip_expression_comments: the text of a self-documenting field or of a
// t-string interpolation, with comments removed and line breaks normalised.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "parser/grammar/strings.hpp"

namespace qm {
namespace {

struct StripCase {
  std::string_view text;
  std::string_view plain;   // every "#" starts a comment (Python 3.12 and 3.13)
  std::string_view quoted;  // a "#" between quotes is text (Python 3.14)
};

TEST(StripExpressionComments, Table) {
  const StripCase cases[] = {
      {"x", "x", "x"},
      {"x =", "x =", "x ="},
      {"x #c\n=", "x \n=", "x \n="},
      {"x # c", "x ", "x "},
      {"'#'=", "'", "'#'="},
      {"\"#\" #'\n=", "\"\n=", "\"#\" \n="},
      {"'a' + \"#\" + 'b'=", "'a' + \"", "'a' + \"#\" + 'b'="},
      // The other kind of quote inside a quote is an ordinary character.
      {"\"'#\" # c\n=", "\"'\n=", "\"'#\" \n="},
      // Line breaks are normalised before anything else, with or without comments.
      {"x\r\n=", "x\n=", "x\n="},
      {"x\r=", "x\n=", "x\n="},
      {"x #a\r\n#b\r\ny", "x \n\ny", "x \n\ny"},
      // Backslashes and triple quotes get no special treatment.
      {"'\\'#'", "'\\'", "'\\'"},
      {"'''#'''", "'''", "'''#'''"},
  };
  for (const StripCase& c : cases) {
    EXPECT_EQ(strip_expression_comments(c.text, false), c.plain) << "text: " << c.text;
    EXPECT_EQ(strip_expression_comments(c.text, true), c.quoted) << "text: " << c.text;
  }
}

}  // namespace
}  // namespace qm
