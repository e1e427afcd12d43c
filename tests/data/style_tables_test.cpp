// Shapes of the style checks' name tables: sizes, first and last entries, line
// form and uniqueness.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "data/builtin_type_names.hpp"
#include "data/import_prelude_calls.hpp"

namespace qm {
namespace {

// Requires 17 distinct entries, of which 8 start with "sys.path." and 5 with "os.environ.".
TEST(StyleTables, ImportPreludeCalls) {
  EXPECT_EQ(IMPORT_PRELUDE_CALLS.size(), 17u);
  EXPECT_EQ(IMPORT_PRELUDE_CALLS.front(), "os.putenv");
  EXPECT_EQ(IMPORT_PRELUDE_CALLS.back(), "pytest.importorskip");
  const std::set<std::string_view> unique(IMPORT_PRELUDE_CALLS.begin(), IMPORT_PRELUDE_CALLS.end());
  EXPECT_EQ(unique.size(), 17u);
  EXPECT_EQ(std::ranges::count_if(IMPORT_PRELUDE_CALLS,
                                  [](std::string_view n) { return n.starts_with("sys.path."); }),
            8);
  EXPECT_EQ(std::ranges::count_if(IMPORT_PRELUDE_CALLS,
                                  [](std::string_view n) { return n.starts_with("os.environ."); }),
            5);
}

TEST(StyleTables, BuiltinTypeNames) {
  std::string_view text = BUILTIN_TYPE_NAMES_TEXT;
  // Guarantees the last line is terminated, so the loop below can always find a CRLF until the
  // text runs out.
  ASSERT_TRUE(text.ends_with("\r\n"));
  std::set<std::string_view> names;
  std::string_view first, last;
  while (!text.empty()) {
    const std::size_t eol = text.find("\r\n");
    ASSERT_NE(eol, std::string_view::npos);
    const std::string_view name = text.substr(0, eol);
    ASSERT_FALSE(name.empty());
    ASSERT_EQ(name.find('\n'), std::string_view::npos);
    EXPECT_TRUE(names.insert(name).second) << name;
    // Names are asserted non-empty, so this catches exactly the first line.
    if (first.empty()) first = name;
    last = name;
    text.remove_prefix(eol + 2);
  }
  // Duplicates only produce EXPECT failures, so this size check would also catch any that slipped
  // through.
  EXPECT_EQ(names.size(), 96u);
  EXPECT_EQ(first, "ArithmeticError");
  EXPECT_EQ(last, "zip");
}

}  // namespace
}  // namespace qm
