// Long-line wrapping on the largest inputs: a line of 100,000 arguments,
// brackets nested to the lexer's limit, a statement of 10,000 lines. Each is
// formatted on the analysis stack, the result proved, and the CPU time of n
// against 4n compared with a generous margin (growth, not timings).

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "support/stack_thread.hpp"
#include "lexer/lexer.hpp"
#include "format_test_support.hpp"
#include "../../same_core.hpp"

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

// The user processor time of one format_source call and its outcome, on the
// analysis stack. The system time is left out: it is mostly the kernel mapping
// in fresh pages, which depends on what the allocator kept from earlier calls.
std::pair<double, FormatResult> timed(const std::string& text, std::uint64_t width, bool hug) {
  FormatResult result = Refused{"not run"};
  double seconds = 0;
  EXPECT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, [&] {
    const double start = test::thread_user_seconds();
    result = format_source(text, width, hug);
    seconds = test::thread_user_seconds() - start;
  }));
  return {seconds, std::move(result)};
}

TEST(WrapRobustness, GrowthIsLinear) {
  const qm::test::SameCore same_core;  // both sizes timed on one processor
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
      // A busy machine can slow one run down by more than the margin;
      // quadratic work fails every attempt, so three attempts are allowed.
      const std::string small_text = form.make(form.n), large_text = form.make(form.n * 4);
      auto [small_time, small] = timed(small_text, 88, hug);
      auto [large_time, large] = timed(large_text, 88, hug);
      for (int attempt = 1; attempt < 3 && large_time >= 10 * small_time + 0.05; ++attempt) {
        std::tie(small_time, small) = timed(small_text, 88, hug);
        std::tie(large_time, large) = timed(large_text, 88, hug);
      }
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

TEST(WrapRobustness, ChainsGrowLinearly) {
  const qm::test::SameCore same_core;  // both sizes timed on one processor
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
        // A busy machine can slow one measurement down by more than the
        // margin; super-linear work fails every attempt.
        double small_time = 0, large_time = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
          const auto [small_seconds, small] = timed(small_text, width, hug);
          const auto [large_seconds, large] = timed(large_text, width, hug);
          ASSERT_TRUE(std::holds_alternative<Formatted>(small)) << f.name << test::outcome_text(small).substr(0, 200);
          ASSERT_TRUE(std::holds_alternative<Formatted>(large)) << f.name << test::outcome_text(large).substr(0, 200);
          small_time = small_seconds;
          large_time = large_seconds;
          if (large_time <= 4 * 3 * small_time + 0.05) break;
        }
        EXPECT_LE(large_time, 4 * 3 * small_time + 0.05)
            << f.name << " width " << width << (hug ? " hug: " : ": ") << small_time << " s, then " << large_time
            << " s";
      }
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
