// Long-line wrapping on the largest inputs: a line of 100,000 arguments,
// brackets nested to the lexer's limit, a statement of 10,000 lines. Each is
// formatted on the analysis stack, the result proved, and the work counted at
// n and 4n compared (work_growth.hpp).

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "support/stack_thread.hpp"
#include "lexer/lexer.hpp"
#include "format_test_support.hpp"
#include "../../work_growth.hpp"

namespace qm {
namespace {

using test::ChainForm;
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

// The work counted over one format_source call and its outcome, on the
// analysis stack.
std::pair<test::WorkCounts, FormatResult> counted(const std::string& text, std::uint64_t width, bool hug) {
  FormatResult result = Refused{"not run"};
  test::WorkCounts work =
      test::work_of([&] { EXPECT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, [&] { result = format_source(text, width, hug); })); });
  return {std::move(work), std::move(result)};
}

TEST(WrapRobustness, GrowthIsLinear) {
  MinorVersion version(12);
  struct Form {
    const char* name;
    std::string (*make)(std::size_t);
    std::size_t n;
    std::string_view counted;  // the work that must be counted
  };
  // The long statement's lines fit the width: it is laid out and proved, not
  // wrapped. A text of LARGE_TEXT_BYTES or more is read in more steps that
  // hold less at once (its tree is parsed again for the last proof): the sizes
  // of each form, and of its results, stay on one side of that bound, and the
  // last form compares two large texts.
  const Form forms[] = {
      {"arguments", arguments, 12000, "wrap pass steps"},
      {"long statement", long_statement, 2500, "parser rule steps"},
      {"arguments in large texts", arguments, 70000, "wrap pass steps"},
  };
  for (const Form& form : forms) {
    for (bool hug : {false, true}) {
      const std::string small_text = form.make(form.n);
      const std::string large_text = form.make(form.n * 4);
      ASSERT_EQ(is_large_text(small_text), is_large_text(large_text)) << form.name;
      const auto [small_work, small] = counted(small_text, 88, hug);
      const auto [large_work, large] = counted(large_text, 88, hug);
      ASSERT_TRUE(std::holds_alternative<Formatted>(small)) << form.name << test::outcome_text(small).substr(0, 200);
      ASSERT_TRUE(std::holds_alternative<Formatted>(large)) << form.name << test::outcome_text(large).substr(0, 200);
      // Every line is brought under the width.
      for (std::string_view line : split_at_newlines(std::get<Formatted>(large).text)) {
        ASSERT_LE(line.size(), 88u) << form.name << ": " << line;
      }
      EXPECT_EQ(test::work_growth_problems(small_work, large_work, {form.counted}), "")
          << form.name << (hug ? " hug" : "");
    }
  }
}

TEST(WrapRobustness, ChainsGrowLinearly) {
  MinorVersion version(12);
  // Runs of bracket pairs at one depth offer the layout a pair to open at
  // every link, and operator chains a delimiter at every link.
  const ChainForm forms[] = {
      {"calls", "x = f", "", "(arg_", ")", ""},
      {"methods", "x = a", ".", "m_", "(v, w)", ""},
      {"subscripts", "x = [a", "", "[k_", "]", "]"},
      {"attributes", "x = a", ".", "attr_", "", ""},
      {"arithmetic", "x = (a", " + ", "b_", " * c", ")"},
      {"boolean", "x = a", " and ", "b_", "", ""},
      {"comparisons", "x = f(a", " < ", "b_", "", ")"},
      {"strings", "x = ('a'", " ", "'b_", "'", ")"},
  };
  constexpr std::size_t N = 200;
  for (const ChainForm& f : forms) {
    const std::string small_text = f.text(N);
    const std::string large_text = f.text(4 * N);
    for (std::uint64_t width : {40u, 88u}) {
      for (bool hug : {false, true}) {
        const auto [small_work, small] = counted(small_text, width, hug);
        const auto [large_work, large] = counted(large_text, width, hug);
        ASSERT_TRUE(std::holds_alternative<Formatted>(small)) << f.name << test::outcome_text(small).substr(0, 200);
        ASSERT_TRUE(std::holds_alternative<Formatted>(large)) << f.name << test::outcome_text(large).substr(0, 200);
        EXPECT_EQ(test::work_growth_problems(small_work, large_work,
                                             {"wrap pass steps", "relayout steps", "statement layout steps"}),
                  "")
            << f.name << " width " << width << (hug ? " hug" : "");
      }
    }
  }
}

TEST(WrapRobustness, NestedToTheLexerLimit) {
  MinorVersion version(12);
  for (std::uint64_t width : {40u, 88u, 200u}) {
    for (bool hug : {false, true}) {
      const auto [work, result] = counted(nested(MAX_BRACKET_NESTING - 1), width, hug);
      EXPECT_TRUE(std::holds_alternative<Formatted>(result)) << test::outcome_text(result).substr(0, 200);
    }
  }
  // One bracket more is the lexer's error, passed through.
  const auto [work, result] = counted(nested(MAX_BRACKET_NESTING + 1), 88, false);
  EXPECT_TRUE(std::holds_alternative<Failed>(result));
}

}  // namespace
}  // namespace qm
