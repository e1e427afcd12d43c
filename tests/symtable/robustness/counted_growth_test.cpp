// The analysis of deeply nested scopes: the names it copies into the sets it
// hands to nested scopes, counted at depth d and 4d, must grow 4 times, not
// 16 (each scope adding its own names, not copying all the names above it).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "../../deep_forms.hpp"
#include "parser/grammar/parser.hpp"
#include "parser/symtable/symbol_table.hpp"
#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"

namespace {

struct CountedRun {
  bool built = false;  // build and analysis both passed
  std::string error;
  // Read only from the analysis, because the counter is reset after the build.
  std::uint64_t names_copied = 0;
};

// Builds without the future-annotations flag and counts only what analysis copies; a parse, build
// or analysis failure leaves built false and a message in error.
CountedRun run(const std::string& source, unsigned minor) {
  CountedRun out;
  auto started = qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, [&] {
    qm::GRAMMAR_MINOR_VERSION.store(minor);
    auto tier = qm::tier_for_minor(minor);
    auto module = qm::parse_module_body(source);
    if (!module) {
      out.error = "parse error";
      return;
    }
    auto table = qm::build_symbol_table(module->body, false, tier);
    if (!table) {
      out.error = table.error().message;
      return;
    }
    // check_work() is reset just before analysis, so parsing and building add nothing to
    // names_copied.
    qm::check_work() = {};
    auto done = qm::analyze_symbol_table(*table, tier);
    out.names_copied = qm::check_work().names_copied;
    out.built = done.has_value();
    if (!done) out.error = done.error().message;
  });
  EXPECT_TRUE(started.has_value());
  return out;
}

// make(n) nests n levels; the test runs both d and 4 times d.
struct Form {
  const char* name;
  std::function<std::string(std::size_t)> make;
  std::size_t d;  // the smaller depth
};

// Parameters of level d: "a{d}_0, ..., a{d}_9".
std::string params(std::size_t d) {
  std::string s;
  for (int i = 0; i < 10; ++i) s += (i ? ", a" : "a") + std::to_string(d) + "_" + std::to_string(i);
  return s;
}

const Form FORMS[] = {
    {"lambdas with ten parameters each", [](std::size_t n) {
       std::string s = "f = ";
       for (std::size_t d = 0; d < n; ++d) s += "lambda " + params(d) + ": ";
       return s + "a0_0\n";
     },
     250},
    {"lambdas whose defaults read the level around them", [](std::size_t n) {
       std::string s = "f = ";
       for (std::size_t d = 0; d < n; ++d) {
         s += "lambda " + params(d) + ", b" + std::to_string(d) + "=" + (d ? "b" + std::to_string(d - 1) : "0") + ": ";
       }
       return s + "a0_0\n";
     },
     250},
    {"lambdas in comprehensions", [](std::size_t n) {
       std::string s = "f = ";
       for (std::size_t d = 0; d < n; ++d) s += "[lambda " + params(d) + ": ";
       s += "a0_0";
       for (std::size_t d = 0; d < n; ++d) s += " for q" + std::to_string(d) + " in r]";
       return s + "\n";
     },
     40},  // 160 brackets deep at 4d, within the 200 the parser allows
};

class CountedGrowth : public ::testing::TestWithParam<Form> {};

// Linear copying gives a ratio of about 4 between 4d and d, while copying every name above each
// scope would give about 16; the band from 3.5 to 4.5 accepts only the first.
TEST_P(CountedGrowth, NamesCopiedGrowLinearly) {
  const Form& f = GetParam();
  for (unsigned minor : {12u, 14u}) {
    CountedRun small = run(f.make(f.d), minor);
    CountedRun large = run(f.make(4 * f.d), minor);
    ASSERT_TRUE(small.built) << f.name << ": " << small.error;
    ASSERT_TRUE(large.built) << f.name << ": " << large.error;
    // A nonzero count at d keeps the ratio defined and shows the counter is actually being
    // incremented.
    ASSERT_GT(small.names_copied, 0u) << f.name;
    // Records both counts in the test report, even when the ratio passes.
    RecordProperty(std::string(f.name) + " 3." + std::to_string(minor),
                   std::to_string(small.names_copied) + " at d, " + std::to_string(large.names_copied) + " at 4d");
    double ratio = static_cast<double>(large.names_copied) / static_cast<double>(small.names_copied);
    EXPECT_GT(ratio, 3.5) << f.name << " 3." << minor << ": " << small.names_copied << " at d, "
                          << large.names_copied << " at 4d";
    EXPECT_LT(ratio, 4.5) << f.name << " 3." << minor << ": " << small.names_copied << " at d, "
                          << large.names_copied << " at 4d";
  }
}

INSTANTIATE_TEST_SUITE_P(Robustness, CountedGrowth, ::testing::ValuesIn(FORMS), qm::test::FormTestName());

}  // namespace
