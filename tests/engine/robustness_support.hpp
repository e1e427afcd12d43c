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
#include "parser/grammar/parse.hpp"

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

// The grammar tiers the deep inputs are tried at: the bounds differ in each.
inline constexpr unsigned ALL_MINORS[] = {12, 13, 14};

// The deepest text of `make` that the parser accepts at the tier of `minor`
// (by bisection below `hi`, by default one more than the tier's tree bound),
// with GRAMMAR_MINOR_VERSION left at that tier for the road that reads it.
inline std::string deepest_text(const std::function<std::string(int)>& make, unsigned minor, std::size_t hi = 0) {
  const std::size_t n =
      deepest_accepted([&](std::size_t k) { return make(static_cast<int>(k)); }, minor, make(1).substr(0, 40), hi);
  GRAMMAR_MINOR_VERSION.store(minor);
  return make(static_cast<int>(n));
}

// Shapes that nest one construct n levels deep: every construct that nests
// without brackets (bounded by the tier's tree bound or the interpreter
// parser's stack), and some bracketed ones (200 at most).
inline std::vector<std::function<std::string(int)>> deep_shapes() {
  return {
      [](int n) { return "x = " + repeat("not ", n) + "y\n"; },
      [](int n) { return "x = " + repeat("a if b else ", n) + "c\n"; },
      [](int n) { return "if a:\n    pass\n" + repeat("elif b:\n    x = y\n", n) + "else:\n    x = z\n"; },
      [](int n) { return "x = " + repeat("a ** ", n) + "b\n"; },
      [](int n) { return "x = a" + repeat(".b", n) + "\n"; },
      [](int n) { return "x = f" + repeat("(a)", n) + "\n"; },
      [](int n) { return "x = a" + repeat("[1:2]", n) + "\n"; },
      [](int n) { return "x = a" + repeat(".b()", n) + "\n"; },
      [](int n) { return "x = " + repeat("lambda a=", n) + "0" + repeat(": a", n) + "\n"; },
      [](int n) { return "class C:\n    def f(self):\n        return self" + repeat(" * self", n) + "\n"; },
      [](int n) { return "async def f():\n    return await a" + repeat("[0]", n) + "\n"; },
      [](int n) { return "x = " + repeat("f'{", n) + "y" + repeat("}'", n) + "\n"; },
      [](int n) { return "x = " + repeat("-(", n) + "y" + repeat(")", n) + "\n"; },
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
