// The road's work grows linearly with the file: the work counted in every pass
// over an input four times larger grows as the input does. The shapes load the
// facts and the rule groups rather than the parser.

#include <functional>

#include "../robustness_support.hpp"
#include "../rules/check_support.hpp"

namespace qm::test {
namespace {

WorkCounts work_of_road(const std::string& source) {
  const Settings settings = settings_for({"QX"}, "strict");
  CheckResult r;
  const WorkCounts work = work_of([&] { r = check_file_rules("t.py", source, settings); });
  EXPECT_TRUE(r.has_value());
  return work;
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
    expect_linear_work(s.name, s.make, s.n, work_of_road,
                       {"compile check steps", "binding fact steps", "rule group steps"});
  }
}

}  // namespace
}  // namespace qm::test
