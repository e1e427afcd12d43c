// Shape of the embedded builtin name list: 157 LF-ended lines, one name each,
// "ArithmeticError" first and "zip" last, no name twice.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "data/lexical_builtins.hpp"

namespace qm {
namespace {

TEST(LexicalBuiltinsText, SizeOrderAndFormat) {
  std::string_view text = LEXICAL_BUILTINS_TEXT;
  ASSERT_TRUE(text.ends_with('\n'));
  std::vector<std::string_view> names;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t eol = text.find('\n', start);
    names.push_back(text.substr(start, eol - start));
    start = eol + 1;
  }
  ASSERT_EQ(names.size(), 157u);
  EXPECT_EQ(names.front(), "ArithmeticError");
  EXPECT_EQ(names.back(), "zip");
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());
  for (std::string_view n : names) {
    ASSERT_FALSE(n.empty());
    EXPECT_EQ(n.find_first_not_of("_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string_view::npos)
        << n;
  }
}

}  // namespace
}  // namespace qm
