// The lint road on the deepest trees the parser accepts (on the analysis
// stack) and its growth with the file: the work counted in every pass of the
// road over an input four times larger grows as the input does.

#include <gtest/gtest.h>

#include <functional>

#include "../robustness_support.hpp"
#include "engine/lint/lint_road.hpp"
#include "support/stack_thread.hpp"

namespace qm::test {
namespace {

const Settings ALL = lint_road_settings({"F", "E", "QK"}, {});

// Nests n functions, each 4 spaces deeper, then prints each parameter and an unbound b at depth
// 4n. For n = 2 this gives def f0(a0), def f1(a1) and two prints at 8 spaces, so reads reach every
// enclosing level.
std::string nested_functions(int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += std::string(4 * i, ' ') + "def f" + std::to_string(i) + "(a" + std::to_string(i) + "):\n";
  for (int i = 0; i < n; ++i) out += std::string(4 * n, ' ') + "print(a" + std::to_string(i) + ", b)\n";
  return out;
}

TEST(LintRobustness, DeepestTreesOnTheAnalysisStack) {
  std::vector<std::pair<std::function<std::string(int)>, std::size_t>> shapes;
  for (auto& make : deep_shapes()) shapes.emplace_back(std::move(make), 0);
  // The 120 is passed to deepest_text as the upper bound for this shape.
  shapes.emplace_back(nested_functions, 120);  // the indentation limit comes first
  for (unsigned minor : ALL_MINORS) {
    for (const auto& [make, hi] : shapes) {
      const std::string source = deepest_text(make, minor, hi);
      FileResult result;
      // run_with_stack's return value is asserted, and every deepest text must still get a result
      // under each minor version.
      ASSERT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, [&] { result = lint_snapshot("t.py", source, ALL); }));
      EXPECT_TRUE(result.has_value()) << "3." << minor << " " << source.substr(0, 60);
    }
  }
}

// Requires a result, so a refused file cannot pass as cheap work.
WorkCounts work_of_lint(const std::string& source) {
  FileResult r;
  const WorkCounts work =
      work_of([&] { run_with_stack(ANALYSIS_STACK_BYTES, [&] { r = lint_snapshot("t.py", source, ALL); }); });
  EXPECT_TRUE(r.has_value());
  return work;
}

// Each shape loads one pass: unused imports, unresolved reads, methods reading module names, many
// findings per statement, and one long line of statements. Every named counter must grow with the
// input.
TEST(LintRobustness, LinearInTheFile) {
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
  for (const Shape& s : shapes) {
    expect_linear_work(s.name, s.make, s.n, work_of_lint,
                       {"compile check steps", "compat scope steps", "pyflakes check steps", "style check steps",
                        "correctness check steps", "compound statement steps"});
  }
}

}  // namespace
}  // namespace qm::test
