#pragma once
// The roads' robustness tests: inputs at the parser's depth limit (shapes that
// nest one construct n levels deep, and the deepest n the parser accepts), and
// the growth check (the CPU time of an input four times larger stays within a
// generous multiple of four times the smaller one's).

#include <gtest/gtest.h>
#include <malloc.h>

#include <climits>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "../deep_forms.hpp"
#include "parser/grammar/parser.hpp"

namespace qm::test {

// The growth check compares the CPU time of a large input with a small one's.
// The allocator takes big blocks fresh from the system (a page fault per page)
// while it reuses small ones, which would make a large input look slower per
// byte; so every allocation of a binary that includes this comes from one
// heap never given back, and reruns of an input touch only memory already
// mapped.
inline const bool HEAP_KEPT = [] {
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  return true;
}();

// n copies of before + index + after, indexes from 0.
inline std::string repeat_indexed(std::string_view before, std::string_view after, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += std::string(before) + std::to_string(i) + std::string(after);
  return out;
}

// Expects cpu_seconds(make(n)) to stay within 12 times cpu_seconds(make(n / 4))
// (plus 50 ms). A busy machine can slow one measurement down by more than the
// margin; quadratic work fails every attempt, so three attempts are allowed.
inline void expect_linear_growth(const char* name, const std::function<std::string(int)>& make, int n,
                                 const std::function<double(const std::string&)>& cpu_seconds) {
  double small = 0, large = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    small = cpu_seconds(make(n / 4));
    large = cpu_seconds(make(n));
    if (large <= 4 * 3 * small + 0.05) break;
  }
  EXPECT_LE(large, 4 * 3 * small + 0.05) << name << ": " << small << " s, then " << large << " s";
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
