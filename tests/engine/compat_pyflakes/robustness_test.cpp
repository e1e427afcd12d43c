// The group on the deepest trees the parser accepts (on the analysis stack) and
// on inputs that would show super-linear work: the work counted over an input
// four times larger grows as the input does.

#include <functional>

#include "../robustness_support.hpp"
#include "pyflakes_support.hpp"

namespace qm::test {
namespace {

// An f-string nested n levels, quotes alternating, with no placeholder at the bottom.
std::string nested_fstring(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += std::string("f") + (i % 2 ? '"' : '\'') + "{";
  out += "f'x'";
  for (int i = n - 1; i >= 0; --i) out += std::string("}") + (i % 2 ? '"' : '\'');
  return out;
}

TEST(PyflakesRobustness, DeepestTreesOnTheAnalysisStack) {
  const std::function<std::string(int)> shapes[] = {
      [](int n) { return "x = " + repeat("'%s' % ", n) + "y\n"; },
      [](int n) { return "x = (" + repeat("'{}'.format(", n) + "1" + repeat(")", n) + ")\n"; },
      [](int n) { return "x: " + repeat("-", n) + "'a b'\n"; },
      [](int n) { return "def f(a: " + repeat("not ", n) + "'a b') -> " + repeat("~", n) + "'c': pass\n"; },
      [](int n) { return "d = {" + repeat("-", n) + "x: 1, " + repeat("-", n) + "x: 2}\n"; },
      [](int n) { return "d = {" + repeat("lambda: ", n) + "f'a': 1}\n"; },
      [](int n) { return "y = " + repeat("print >> ", n) + "x\n"; },
      [](int n) { return "y = " + repeat("x is ", n) + "1\n"; },
      [](int n) { return "if " + repeat("(a, ", n) + "1" + repeat(")", n) + ": pass\n"; },
      [](int n) { return "raise " + repeat("f(", n) + repeat(")", n) + "\n"; },
      [](int n) { return "x = " + nested_fstring(n) + "\n"; },
      [](int n) { return "x = f'{x:" + repeat("{y:", n) + repeat("}", n) + "}'\n"; },
  };
  for (unsigned minor : ALL_MINORS) {
    for (const auto& make : shapes) {
      // A comparison is flat: as long as it is, it nests nothing (tried below 4,000).
      const bool flat = make(1).starts_with("y = x is");
      const std::string source = deepest_text(make, minor, flat ? 4000 : 0);
      std::vector<std::string> found;
      ASSERT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, [&] { found = pyflakes_findings(source, "", true, true, tier_for_minor(minor)); }));
      for (const std::string& f : found) EXPECT_FALSE(f.starts_with("parse error") || f.starts_with("compile error")) << source.substr(0, 60);
    }
  }
}

// The work of the lint pass (front end included) with the group's codes selected.
WorkCounts work_of_checks(const std::string& source) {
  return work_of([&] { EXPECT_TRUE(lint_pass_findings(source, codes_of(PYFLAKES_CODES)).has_value()); });
}

TEST(PyflakesRobustness, LinearInTheInput) {
  struct Shape {
    const char* name;
    std::function<std::string(int)> make;
    int n;
  };
  const Shape shapes[] = {
      {"percent_placeholders", [](int n) { return "x = '" + repeat("%s", n) + "' % y\n"; }, 1000000},
      {"percent_keys",
       [](int n) { return "x = '" + repeat_indexed("%(k", ")s", n) + "' % {" + repeat_indexed("'j", "': 1, ", n) + "}\n"; },
       100000},
      {"percent_open_keys", [](int n) { return "x = '%(" + repeat("(", n) + "' % y\n"; }, 1000000},
      {"format_nested_fields", [](int n) { return "'" + repeat("{:", n) + repeat("}", n) + "'.format(1)\n"; }, 40000},
      {"format_auto_fields", [](int n) { return "'" + repeat("{}", n) + "'.format()\n"; }, 400000},
      {"format_named_fields",
       [](int n) { return "'" + repeat_indexed("{a", ".b[c]}", n) + "'.format(" + repeat_indexed("z", "=1, ", n) + ")\n"; },
       100000},
      {"format_open_brackets", [](int n) { return "'{" + repeat("[", n) + "'.format()\n"; }, 1000000},
      {"dict_keys", [](int n) { return "d = {" + repeat_indexed("k", ": 1, ", n) + "}\n"; }, 200000},
      {"dict_repeated_keys", [](int n) { return "d = {" + repeat("(a, b.c): 1, ", n) + "}\n"; }, 200000},
      {"fstring_pieces", [](int n) { return "x = (" + repeat("f'a' ", n) + ")\n"; }, 200000},
      {"fstrings", [](int n) { return repeat("x = f'a'\n", n); }, 100000},
      {"string_annotations", [](int n) { return repeat_indexed("x: 'List[int", "]'\n", n); }, 40000},
      {"long_comparison", [](int n) { return "x = a" + repeat(" is 1", n) + "\n"; }, 100000},
  };
  for (const Shape& s : shapes) expect_linear_work(s.name, s.make, s.n, work_of_checks, {"pyflakes check steps"});
}

}  // namespace
}  // namespace qm::test
