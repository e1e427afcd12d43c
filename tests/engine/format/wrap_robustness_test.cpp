// Long-line wrapping on the largest inputs: a line of 100,000 arguments,
// brackets nested to the lexer's limit, a statement of 10,000 lines. Each is
// formatted on the analysis stack, the result proved, and the CPU time of n
// against 4n compared with a generous margin (growth, not timings).

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "support/stack_thread.hpp"
#include "lexer/lexer.hpp"
#include "format_test_support.hpp"

namespace qm {
namespace {

using test::MinorVersion;
using test::repeat;


std::string arguments(std::size_t n) {
  std::string out = "result = call(";
  for (std::size_t i = 0; i < n; ++i) out += (i ? ", argument_" : "argument_") + std::to_string(i);
  return out + ")\n";
}

std::string long_statement(std::size_t lines) {
  std::string out = "values = [\n";
  for (std::size_t i = 0; i < lines; ++i) {
    out += "    first_value_" + std::to_string(i) + " + second_value * third_value - fourth_value_name, x,\n";
  }
  return out + "]\n";
}

std::string nested(std::size_t depth) {
  return "x = " + repeat("function_name(", depth) + "argument_one, argument_two" + repeat(")", depth) + "\n";
}

// CPU seconds of one format_source call and its outcome, on the analysis stack.
std::pair<double, FormatResult> timed(const std::string& text, std::uint64_t width, bool hug) {
  FormatResult result = Refused{"not run"};
  double seconds = 0;
  EXPECT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, [&] {
    const std::clock_t start = std::clock();
    result = format_source(text, width, hug);
    seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  }));
  return {seconds, std::move(result)};
}

TEST(WrapRobustness, GrowthIsLinear) {
  MinorVersion version(12);
  struct Form {
    const char* name;
    std::string (*make)(std::size_t);
    std::size_t n;
  };
  const Form forms[] = {
      {"arguments", arguments, 25000},
      {"long statement", long_statement, 2500},
  };
  for (const Form& form : forms) {
    for (bool hug : {false, true}) {
      const auto [small_time, small] = timed(form.make(form.n), 88, hug);
      const auto [large_time, large] = timed(form.make(form.n * 4), 88, hug);
      ASSERT_TRUE(std::holds_alternative<Formatted>(small)) << form.name << test::outcome_text(small).substr(0, 200);
      ASSERT_TRUE(std::holds_alternative<Formatted>(large)) << form.name << test::outcome_text(large).substr(0, 200);
      // Every line is brought under the width.
      for (std::string_view line : split_at_newlines(std::get<Formatted>(large).text)) {
        ASSERT_LE(line.size(), 88u) << form.name << ": " << line;
      }
      // Linear work gives about 4 times the time; quadratic would give 16.
      EXPECT_LT(large_time, 10 * small_time + 0.05) << form.name << (hug ? " hug" : "");
    }
  }
}

TEST(WrapRobustness, NestedToTheLexerLimit) {
  MinorVersion version(12);
  for (std::uint64_t width : {40u, 88u, 200u}) {
    for (bool hug : {false, true}) {
      const auto [seconds, result] = timed(nested(MAX_BRACKET_NESTING - 1), width, hug);
      EXPECT_TRUE(std::holds_alternative<Formatted>(result)) << test::outcome_text(result).substr(0, 200);
    }
  }
  // One bracket more is the lexer's error, passed through.
  const auto [seconds, result] = timed(nested(MAX_BRACKET_NESTING + 1), 88, false);
  EXPECT_TRUE(std::holds_alternative<Failed>(result));
}

}  // namespace
}  // namespace qm
