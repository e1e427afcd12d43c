// The lint road on the deepest trees the parser accepts (on the analysis
// stack) and its growth with the file: linear, measured as CPU time of an
// input four times larger against a generous multiple of the smaller one's.

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include "../robustness_support.hpp"
#include "engine/lint/lint_road.hpp"
#include "support/stack_thread.hpp"
#include "../../same_core.hpp"

namespace qm::test {
namespace {

const Settings ALL = lint_road_settings({"F", "E", "QK"}, {});

std::string nested_functions(int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += std::string(4 * i, ' ') + "def f" + std::to_string(i) + "(a" + std::to_string(i) + "):\n";
  for (int i = 0; i < n; ++i) out += std::string(4 * n, ' ') + "print(a" + std::to_string(i) + ", b)\n";
  return out;
}

TEST(LintRobustness, DeepestTreesOnTheAnalysisStack) {
  std::vector<std::pair<std::function<std::string(int)>, int>> shapes;
  for (auto& make : deep_shapes()) shapes.emplace_back(std::move(make), 4000);
  shapes.emplace_back(nested_functions, 120);  // the indentation limit comes first
  for (const auto& [make, start] : shapes) {
    const std::string source = deepest_accepted(make, start);
    ASSERT_FALSE(source.empty());
    FileResult result;
    ASSERT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, [&] { result = lint_snapshot("t.py", source, ALL); }));
    EXPECT_TRUE(result.has_value()) << source.substr(0, 60);
  }
}

double cpu_seconds_of(const std::string& source) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const std::clock_t start = std::clock();
    FileResult r;
    run_with_stack(ANALYSIS_STACK_BYTES, [&] { r = lint_snapshot("t.py", source, ALL); });
    best = std::min(best, double(std::clock() - start) / CLOCKS_PER_SEC);
    EXPECT_TRUE(r.has_value());
  }
  return best;
}

TEST(LintRobustness, LinearInTheFile) {
  const qm::test::SameCore same_core;  // both sizes timed on one processor
  struct Shape {
    const char* name;
    std::function<std::string(int)> make;
    int n;
  };
  const Shape shapes[] = {
      {"unused_imports", [](int n) { return repeat_indexed("import m", "  # noqa: E401\n", n); }, 10000},
      {"unresolved_reads", [](int n) { return "print(" + repeat_indexed("u", ", ", n) + ")\n"; }, 20000},
      {"methods_reading_module_names",
       [](int n) {
         return repeat_indexed("v", " = 1\n", n) + "class C:\n" +
                repeat_indexed("    def m", "(self): return v1\n", n);
       },
       20000},
      {"repeated_findings",
       [](int n) { return repeat_indexed("try:\n    x", " = {1: 1, 1: 2} is 1\nexcept:\n    pass\n", n); },
       5000},
      {"one_line", [](int n) { return repeat_indexed("x", " = 1; ", n) + "\n"; }, 20000},
  };
  for (const Shape& s : shapes) expect_linear_growth(s.name, s.make, s.n, cpu_seconds_of);
}

}  // namespace
}  // namespace qm::test
