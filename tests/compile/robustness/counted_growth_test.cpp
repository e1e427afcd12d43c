// The compile checks that compare names with names (keyword arguments,
// pattern captures, mapping keys, class-pattern attributes, or-pattern
// alternatives) on one very wide statement: the name checks counted at n and
// at 4n must grow 4 times, not 16.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "../../deep_forms.hpp"
#include "../run_checks.hpp"
#include "parser/symtable/symbol_table.hpp"

namespace {

// One checked run: whether the source parsed, the message of the check that refused it, and how
// many name comparisons the checks made.
struct CountedRun {
  bool parsed = false;
  std::string error;  // empty when the module compiles
  std::uint64_t name_checks = 0;
};

// Parses and checks the source on the analysis stack with the 3.14 grammar. The counters are
// cleared after the parse, so name_checks covers only the compile checks. A parse failure leaves
// parsed false and the count at zero.
CountedRun run(const std::string& source) {
  CountedRun out;
  auto started = qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, [&] {
    qm::GRAMMAR_MINOR_VERSION.store(14);
    auto module = qm::parse_module_body(source);
    if (!module) return;
    out.parsed = true;
    qm::check_work() = {};
    if (auto r = qm::run_compile_checks(module->body); !r) out.error = r.error().message;
    out.name_checks = qm::check_work().name_checks;
  });
  // The lambda runs only when run_with_stack can start it; a run that did not start fails the test
  // here instead of passing with empty results.
  EXPECT_TRUE(started.has_value());
  return out;
}

// n items written by item(i), joined by ", ".
std::string items(std::size_t n, const std::function<std::string(std::size_t)>& item) {
  std::string s;
  // For n = 3 and item(i) = "k" + i + "=1" this gives "k0=1, k1=1, k2=1"; n = 0 gives "".
  for (std::size_t i = 0; i < n; ++i) s += (i ? ", " : "") + item(i);
  return s;
}

// name labels the test instance and its recorded property; make writes the statement for a given
// count.
struct Form {
  const char* name;
  std::function<std::string(std::size_t)> make;
};

const Form FORMS[] = {
    {"keywords of one call", [](std::size_t n) {
       return "f(" + items(n, [](std::size_t i) { return "k" + std::to_string(i) + "=1"; }) + ")\n";
     }},
    {"captures of a sequence pattern", [](std::size_t n) {
       return "match x:\n    case [" + items(n, [](std::size_t i) { return "x" + std::to_string(i); }) + "]: pass\n";
     }},
    {"keys of a mapping pattern", [](std::size_t n) {
       return "match x:\n    case {" + items(n, [](std::size_t i) { return std::to_string(i) + ": x" + std::to_string(i); }) +
              "}: pass\n";
     }},
    {"keywords of a class pattern", [](std::size_t n) {
       return "match x:\n    case C(" +
              items(n, [](std::size_t i) { return "k" + std::to_string(i) + "=x" + std::to_string(i); }) + "): pass\n";
     }},
    {"alternatives binding many names", [](std::size_t n) {
       std::string forward = items(n, [](std::size_t i) { return "x" + std::to_string(i); });
       // The second alternative binds the same names in reverse order. The two alternatives
       // therefore agree only as sets of names, and the module still compiles.
       std::string backward = items(n, [n](std::size_t i) { return "x" + std::to_string(n - 1 - i); });
       return "match x:\n    case [" + forward + "] | [" + backward + "]: pass\n";
     }},
};

class CountedGrowth : public ::testing::TestWithParam<Form> {};

TEST_P(CountedGrowth, NameChecksGrowLinearly) {
  const Form& f = GetParam();
  constexpr std::size_t N = 20'000;
  CountedRun small = run(f.make(N));
  CountedRun large = run(f.make(4 * N));
  ASSERT_TRUE(small.parsed && large.parsed) << f.name;
  EXPECT_EQ(small.error, "") << f.name;
  EXPECT_EQ(large.error, "") << f.name;
  // A zero count would make the ratio below a division by zero, so the test stops here.
  ASSERT_GT(small.name_checks, 0u) << f.name;
  RecordProperty(f.name, std::to_string(small.name_checks) + " at n, " + std::to_string(large.name_checks) + " at 4n");
  // Linear checks give about 4 (for example 60,000 at n and 240,000 at 4n); comparing every pair
  // of names would give about 16. The 3.5 to 4.5 band leaves room for a fixed part of the count.
  double ratio = static_cast<double>(large.name_checks) / static_cast<double>(small.name_checks);
  EXPECT_GT(ratio, 3.5) << f.name << ": " << small.name_checks << " at n, " << large.name_checks << " at 4n";
  EXPECT_LT(ratio, 4.5) << f.name << ": " << small.name_checks << " at n, " << large.name_checks << " at 4n";
}

INSTANTIATE_TEST_SUITE_P(Robustness, CountedGrowth, ::testing::ValuesIn(FORMS), qm::test::FormTestName());

}  // namespace
