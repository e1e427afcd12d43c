// The normaliser on the largest trees the parser accepts (run on the analysis
// stack, as in the system), on long lines full of edits, and the work of the
// operator walk, counted, at n against 4n.

#include <gtest/gtest.h>

#include <string>

#include "support/stack_thread.hpp"
#include "engine/format/operator_positions.hpp"
#include "../robustness_support.hpp"
#include "format_test_support.hpp"

namespace qm {
namespace {

using test::layout_of;
using test::MinorVersion;
using test::repeat;


// Near the bounds of 3.13, the tier that accepts the deepest unary chains
// (5,966) and lambdas (2,983) and, with 3.14, the deepest operator chains.
TEST(LayoutRobustness, DeepTrees) {
  MinorVersion version(13);
  struct Case {
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      {"x=" + repeat("-", 5900) + "1\n", "x = " + repeat("-", 5900) + "1\n"},
      {"x=1" + repeat("+1", 9800) + "\n", "x = 1" + repeat(" + 1", 9800) + "\n"},
      {"x=" + repeat("lambda:", 2950) + "a+1\n", "x = " + repeat("lambda:", 2950) + "a + 1\n"},
      {"x=" + repeat("(", 190) + "a,b" + repeat(")", 190) + "\n",
       "x = " + repeat("(", 190) + "a, b" + repeat(")", 190) + "\n"},
      {"x=" + repeat("f(", 190) + repeat(")", 190) + "\n", "x = " + repeat("f(", 190) + repeat(")", 190) + "\n"},
  };
  for (const Case& c : cases) {
    std::string got;
    ASSERT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, [&] { got = layout_of(c.input); }));
    EXPECT_EQ(got, c.output) << c.input.substr(0, 40);
  }
}

// The whole formatter (layout, wrapping at a width, the proofs that the result
// parses, compiles and keeps the tree) on the deepest shape of every kind each
// tier accepts, on the analysis stack: a formatted text or a refusal, never a
// failure.
TEST(LayoutRobustness, DeepestShapesOfEveryTier) {
  for (unsigned minor : test::ALL_MINORS) {
    for (const auto& make : test::deep_shapes()) {
      const std::string source = test::deepest_text(make, minor);
      std::string got;
      ASSERT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, [&] { got = test::format_of(source, 88); }));
      EXPECT_FALSE(got.starts_with("<failed")) << "3." << minor << " " << source.substr(0, 40) << ": " << got.substr(0, 80);
    }
  }
}

// Tokens the operator walk examines between operands, for the text.
std::uint64_t tokens_examined(const std::string& text) {
  auto module = parse_for_check(text);
  auto tokens = tokenize_for_format(text);
  EXPECT_TRUE(module && tokens);
  if (!module || !tokens) return 0;
  OperatorCollector collector(tokens->lines);
  collect_operator_positions(collector, module->body);
  collector.resolve(*tokens);
  return collector.tokens_examined();
}

TEST(LayoutRobustness, OperatorWalkIsLinear) {
  MinorVersion version(12);
  // Operands wrapped in brackets, chains, and operators split over lines: the
  // tokens between operands are examined once for the operator between them.
  const std::pair<std::string, std::string> forms[] = {
      {"x=[", "((a))+((b)) ,"},
      {"x=[", "a<(b<(c)) ,"},
      {"x=(", "a+\n"},
      {"x=[", "(a:=((b)))  ,"},
  };
  for (const auto& [head, form] : forms) {
    auto text = [&](std::size_t n) { return head + repeat(form, n) + "1" + (head == "x=(" ? ")" : "]") + "\n"; };
    const std::uint64_t small = tokens_examined(text(500));
    const std::uint64_t large = tokens_examined(text(2000));
    EXPECT_GT(small, 0u) << form;
    EXPECT_LE(large, small * 4 + 8) << form;
  }
}

// Long lines full of edits come out right (their cost is linear by
// construction: one forward copy per line).
TEST(LayoutRobustness, LongLines) {
  MinorVersion version(12);
  const std::string line = "x=[" + repeat("\u00e9<b ,", 20000) + "]\n";
  EXPECT_EQ(layout_of(line), "x = [" + repeat("\u00e9 < b, ", 19999) + "\u00e9 < b,]\n");
}

}  // namespace
}  // namespace qm
