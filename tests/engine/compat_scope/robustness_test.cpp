// The scope analysis on inputs at the parser's limits: every nesting the parser
// accepts is walked on the analysis stack, and the work grows linearly with the
// file (the work counted over an input four times larger grows as the input
// does).
#include "../robustness_support.hpp"
#include "scope_test_support.hpp"

namespace qm::test {
namespace {

// The deepest nesting of `open` around `inner` the parser accepts at 3.14.
std::string deepest(std::string_view open, std::string_view inner, std::string_view close) {
  return deepest_text([&](int n) { return repeat(open, n) + std::string(inner) + repeat(close, n) + "\n"; }, 14);
}

TEST(ScopeRobustness, DeepestTreesAreWalked) {
  for (unsigned minor : ALL_MINORS) {
    for (const auto& make : deep_shapes()) scope_findings(deepest_text(make, minor));
  }
  const std::string shapes[] = {
      deepest("(", "x", ")"),
      deepest("[", "x", "]"),
      deepest("[", "x for x in y", " for y in z]"),
      deepest("lambda: ", "x", ""),
      deepest("f(", "y := 1", ")"),
      deepest("x: List[", "'Foo'", "]"),
  };
  for (const std::string& source : shapes) {
    ASSERT_FALSE(source.empty());
    const auto findings = scope_findings(source);
    EXPECT_FALSE(findings.empty());
  }
  std::string nested;
  for (int depth = 0; depth < 90; ++depth) nested += std::string(depth * 1, ' ') + "def f():\n";
  nested += std::string(90, ' ') + "return undefined_name\n";
  EXPECT_EQ(scope_texts(nested), (std::vector<std::string>{"F821 91:98 Undefined name `undefined_name`."}));
}

// The work of the parse and the analysis.
WorkCounts work_of_analysis(const std::string& source) {
  return work_of([&] { scope_findings(source); });
}

TEST(ScopeRobustness, LinearInTheFile) {
  struct Shape {
    const char* name;
    std::function<std::string(int)> make;
    int n;
  };
  const Shape shapes[] = {
      {"undefined names on one line", [](int n) { return "x = [" + repeat_indexed("u", ", ", n) + "]\n"; }, 40000},
      {"aliases on one line",
       [](int n) { return "import " + repeat_indexed("a as b", ", ", n) + "z\n"; }, 60000},
      {"reads of one import", [](int n) { return "import os.path\nimport os\n" + repeat("os\n", n); }, 40000},
      {"imports of one name", [](int n) { return repeat("import os.path\nos\n", n); }, 20000},
      // Nested to near the interpreters' limit of 99 indentation levels.
      {"nested ifs with bindings",
       [](int n) {
         std::string s;
         for (int i = 0; i < 95; ++i) s += std::string(i, ' ') + "if c:\n";
         return s + repeat_indexed(std::string(95, ' ') + "import m", "\n", n);
       },
       20000},
      {"guarded reads in deep try",
       [](int n) {
         std::string s;
         for (int i = 0; i < 95; ++i) s += std::string(i, ' ') + "try:\n";
         s += repeat_indexed(std::string(95, ' ') + "u", "\n", n);
         for (int i = 94; i >= 0; --i) s += std::string(i, ' ') + "except NameError:\n" + std::string(i + 1, ' ') + "pass\n";
         return s;
       },
       20000},
      {"functions and lambdas", [](int n) { return repeat_indexed("def f", "(a):\n    return lambda: a + g\n", n); },
       10000},
      {"string annotations", [](int n) { return repeat_indexed("x", ": 'List[\"Foo\"]'\n", n); }, 10000},
      // Each del, handler end and unbound read asks after the nonlocal
      // declarations of functions nested in its own.
      {"nonlocal declarations",
       [](int n) {
         return repeat_indexed("def f", "():\n    x = 1\n    del x\n    x, u\n    try:\n        pass\n    except E as x:\n"
                               "        pass\n    def g():\n        nonlocal x\n        x = 2\n", n);
       },
       5000},
      {"global declarations at module level", [](int n) { return repeat_indexed("global g", "\ng\n", n); }, 20000},
  };
  for (const Shape& s : shapes) expect_linear_work(s.name, s.make, s.n, work_of_analysis, {"compat scope steps"});
}

}  // namespace
}  // namespace qm::test
