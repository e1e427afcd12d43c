// How often one format_source call lexes (counted by the lexer's run
// counters): each text it reads is lexed once, for the parser, however many
// steps read it; its token list is made from the parser's table rather than by
// lexing it again. A large text, whose reading never holds its tree and its
// tokens at once, is read again where a smaller one's reading is kept, and its
// token lists are lexed apart from its parse.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "../../work_growth.hpp"
#include "engine/format/format_source.hpp"
#include "engine/format/format_tokens.hpp"
#include "support/stack_thread.hpp"

namespace qm {
namespace {

std::string long_call(std::size_t arguments) {
  std::string out = "result = call(";
  for (std::size_t i = 0; i < arguments; ++i) out += (i ? ", argument_" : "argument_") + std::to_string(i);
  return out + ")\n";
}

TEST(FormatLexing, EachTextReadIsLexedOnce) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::uint64_t> width;
    bool hug;
    std::uint64_t parser_runs;
    std::uint64_t list_runs;
  };
  const std::string large = long_call(100000);
  ASSERT_TRUE(is_large_text(large));
  const Case cases[] = {
      {"unchanged", "x = 1\n", 88, false, 1, 0},
      {"unchanged with CRLF", "x = 1\r\ny = 2\r\n", 88, false, 1, 0},
      {"layout only", "x=1\ny = [1,2]\n", 88, false, 2, 0},
      // The result's literals are compared on the tokens of its proof's parse.
      {"layout only, no width", "x=1\ny = [1,2]  # c\n", std::nullopt, false, 2, 0},
      // The input and the wrapped text (which the layout leaves as it is).
      {"wrapped", long_call(6), 40, false, 2, 0},
      {"wrapped with hug", long_call(6), 40, true, 2, 0},
      // The wrapped text's tree is parsed again for the layout and for the
      // proof, and the input's tree for the proof; a large text's token lists
      // are lexed once its tree is let go of, so that no table is held beside
      // a tree (the input, the wrapped text, and the result for proof 3).
      {"large and wrapped", large, 88, false, 5, 3},
      // A text that does not parse gets no token list.
      {"a syntax error", "x = (\n", 88, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WorkCounts work;
    ASSERT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, [&] {
                  work = test::work_of([&] { (void)format_source(c.text, c.width, c.hug); });
                }).has_value());
    EXPECT_EQ(work["lexer runs for the parser"], c.parser_runs) << test::work_text(work);
    EXPECT_EQ(work["lexer runs for a token list"], c.list_runs) << test::work_text(work);
  }
}

}  // namespace
}  // namespace qm
