// The road's work grows linearly with the file: the CPU time of an input four
// times larger stays within a generous multiple of four times the smaller
// one's. The shapes load the facts and the rule groups rather than the parser.

#include <ctime>
#include <functional>

#include "../rules/check_support.hpp"

namespace qm::test {
namespace {

std::string repeat_indexed(std::string_view before, std::string_view after, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += std::string(before) + std::to_string(i) + std::string(after);
  return out;
}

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
  for (const Shape& s : shapes) {
    // A busy machine can slow one measurement down by more than the margin;
    // quadratic work fails every attempt, so three attempts are allowed.
    double small = 0, large = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
      small = cpu_seconds_of(s.make(s.n / 4));
      large = cpu_seconds_of(s.make(s.n));
      if (large <= 4 * 3 * small + 0.05) break;
    }
    EXPECT_LE(large, 4 * 3 * small + 0.05) << s.name << ": " << small << " s, then " << large << " s";
  }
}

}  // namespace
}  // namespace qm::test
