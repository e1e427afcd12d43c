// How often one format_source call lexes: each text it reads is lexed once for
// the parser and once for the token list, however many steps read it (counted
// by the lexer's run counters).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "../../work_growth.hpp"
#include "engine/format/format_source.hpp"
#include "support/stack_thread.hpp"

namespace qm {
namespace {

TEST(FormatLexing, EachTextReadIsLexedOncePerSink) {
  struct Case {
    const char* name;
    std::string text;
    std::uint64_t width;
    bool hug;
    std::uint64_t texts;  // distinct texts the call reads
  };
  const std::string long_call = "result = some_function(first_argument, second_argument, third_argument)\n";
  const Case cases[] = {
      {"unchanged", "x = 1\n", 88, false, 1},
      {"unchanged with CRLF", "x = 1\r\ny = 2\r\n", 88, false, 1},
      {"layout only", "x=1\ny = [1,2]\n", 88, false, 2},
      // The input and the wrapped text (which the layout leaves as it is).
      {"wrapped", long_call, 40, false, 2},
      {"wrapped with hug", long_call, 40, true, 2},
      {"a syntax error", "x = (\n", 88, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WorkCounts work;
    ASSERT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, [&] {
                  work = test::work_of([&] { (void)format_source(c.text, c.width, c.hug); });
                }).has_value());
    EXPECT_EQ(work["lexer runs for the parser"], c.texts) << test::work_text(work);
    // A text that does not parse gets no token list.
    const std::uint64_t lists = c.name == std::string("a syntax error") ? 0 : c.texts;
    EXPECT_EQ(work["lexer runs for a token list"], lists) << test::work_text(work);
  }
}

}  // namespace
}  // namespace qm
