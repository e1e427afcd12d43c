#pragma once
// The roads' robustness tests: inputs at the parser's depth limit (shapes that
// nest one construct n levels deep, and the deepest n the parser accepts), and
// the growth check (the work counted over an input four times larger grows as
// the input does, work_growth.hpp).

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "../deep_forms.hpp"
#include "../work_growth.hpp"
#include "parser/grammar/parser.hpp"

namespace qm::test {

// n copies of before + index + after, indexes from 0.
inline std::string repeat_indexed(std::string_view before, std::string_view after, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += std::string(before) + std::to_string(i) + std::string(after);
  return out;
}

// Expects the work that `work` counts over make(n) to grow linearly from its
// work over make(n / 4), the counters named in `expected` among it.
inline void expect_linear_work(const char* name, const std::function<std::string(int)>& make, int n,
                               const std::function<WorkCounts(const std::string&)>& work,
                               std::initializer_list<std::string_view> expected) {
  const WorkCounts small = work(make(n / 4));
  const WorkCounts large = work(make(n));
  EXPECT_EQ(work_growth_problems(small, large, expected), "") << name;
}

// The largest n (stepping down by a tenth from `start`) for which the parser accepts make(n).
inline std::string deepest_accepted(const std::function<std::string(int)>& make, int start) {
  for (int n = start; n > 0; n = n * 9 / 10) {
    std::string source = make(n);
    if (parse_module_body(source)) return source;
  }
  return {};
}

inline std::vector<std::function<std::string(int)>> deep_shapes() {
  return {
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
}

}  // namespace qm::test
