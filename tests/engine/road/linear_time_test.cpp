// The road's work grows linearly with the file: the CPU time of an input four
// times larger stays within a generous multiple of four times the smaller
// one's. The shapes load the facts and the rule groups rather than the parser.

#include <ctime>
#include <functional>

#include "../robustness_support.hpp"
#include "../rules/check_support.hpp"
#include "../../same_core.hpp"

namespace qm::test {
namespace {

double cpu_seconds_of(const std::string& source) {
  const Settings settings = settings_for({"QX"}, "strict");
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const std::clock_t start = std::clock();
    const CheckResult r = check_file_rules("t.py", source, settings);
    best = std::min(best, double(std::clock() - start) / CLOCKS_PER_SEC);
    EXPECT_TRUE(r.has_value());
  }
  return best;
}

TEST(RoadGrowth, LinearInTheFile) {
  const qm::test::SameCore same_core;  // both sizes timed on one processor
  struct Shape {
    const char* name;
    std::function<std::string(int)> make;
    int n;
  };
  const Shape shapes[] = {
      {"methods_in_one_class",
       [](int n) { return "class C:\n" + repeat_indexed("    def m", "(self, a): x = 1\n", n); }, 10000},
      {"constants_and_globals",
       [](int n) {
         return repeat_indexed("value", " = 1\n", n) + repeat_indexed("def f", "():\n    global value1\n", n);
       },
       10000},
      {"one_tuple_target", [](int n) { return repeat_indexed("a", ", ", n) + "z = t\n"; }, 20000},
      {"long_lines", [](int n) { return repeat_indexed("x = '", std::string(200, 'y') + "'\n", n); }, 10000},
      {"annotated_defs_and_typed_values",
       [](int n) { return repeat_indexed("def f", "(a: int, b, *c) -> list:\n    x = len(a)\n", n); }, 10000},
      {"nested_comprehension_walrus",
       [](int n) { return "def f():\n" + repeat_indexed("    [(w", " := v) for v in d]\n", n); }, 10000},
  };
  for (const Shape& s : shapes) expect_linear_growth(s.name, s.make, s.n, cpu_seconds_of);
}

}  // namespace
}  // namespace qm::test
