// The check road on the deepest trees the parser accepts, on the analysis
// stack: every walk of the facts and the rule groups recurses once per level.

#include <functional>

#include "../rules/check_support.hpp"
#include "parser/grammar/parser.hpp"
#include "support/stack_thread.hpp"

namespace qm::test {
namespace {

// The largest n (stepping down by a tenth from `start`) for which the parser accepts make(n).
std::string deepest_accepted(const std::function<std::string(int)>& make, int start) {
  for (int n = start; n > 0; n = n * 9 / 10) {
    std::string source = make(n);
    if (parse_module_body(source)) return source;
  }
  return {};
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(DeepInput, RoadGivesAListOnTheAnalysisStack) {
  const std::function<std::string(int)> shapes[] = {
      [](int n) { return "X = (" + repeat("1 + ", n) + "f())\n"; },
      [](int n) { return "T = " + repeat("(", n) + "1" + repeat(",)", n) + "\n"; },
      [](int n) { return "h = " + repeat("lambda: ", n) + "g()\n"; },
      [](int n) { return "v = " + repeat("[w for w in ", n) + "z" + repeat("]", n) + "\n"; },
      [](int n) { return "y = " + repeat("-", n) + "1\n"; },
      [](int n) { return "a = " + repeat("(b := ", n) + "1" + repeat(")", n) + "\n"; },
      [](int n) { return "Alias = " + repeat("int | ", n) + "None\n"; },
      [](int n) {
        return "def f():\n    try:\n        x = " + repeat("f(", n) + repeat(")", n) +
               "\n    except E:\n        pass\n";
      },
      // The type words: the shadow walk over a deep value, a sign chain, a subscript chain.
      [](int n) { return "def f() -> int:\n    x = " + repeat("[", n) + repeat("]", n) + "\n"; },
      [](int n) { return "def f():\n    x = " + repeat("-", n) + "len(y)\n"; },
      [](int n) { return "def f(a: list" + repeat("[int]", n) + "): pass\n"; },
  };
  const Settings settings = settings_for({"QX"}, "strict");
  for (const auto& make : shapes) {
    const std::string source = deepest_accepted(make, 4000);
    ASSERT_FALSE(source.empty());
    CheckResult result = std::unexpected(CompileFailure{});
    ASSERT_TRUE(
        run_with_stack(ANALYSIS_STACK_BYTES, [&] { result = check_file_rules("t.py", source, settings); }));
    ASSERT_TRUE(result.has_value()) << source.substr(0, 60);
    for (const Diagnostic& d : *result) EXPECT_NE(d.code, "QX000") << source.substr(0, 60);
  }
}

}  // namespace
}  // namespace qm::test
