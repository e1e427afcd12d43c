#pragma once
// Inputs at the parser's depth limit for the roads' robustness tests: shapes
// that nest one construct n levels deep, and the deepest n the parser accepts.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "parser/grammar/parser.hpp"

namespace qm::test {

inline std::string repeat_text(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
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
      [](int n) { return "X = (" + repeat_text("1 + ", n) + "f())\n"; },
      [](int n) { return "T = " + repeat_text("(", n) + "1" + repeat_text(",)", n) + "\n"; },
      [](int n) { return "h = " + repeat_text("lambda: ", n) + "g()\n"; },
      [](int n) { return "v = " + repeat_text("[w for w in ", n) + "z" + repeat_text("]", n) + "\n"; },
      [](int n) { return "y = " + repeat_text("-", n) + "1\n"; },
      [](int n) { return "a = " + repeat_text("(b := ", n) + "1" + repeat_text(")", n) + "\n"; },
      [](int n) { return "Alias = " + repeat_text("int | ", n) + "None\n"; },
      [](int n) {
        return "def f():\n    try:\n        x = " + repeat_text("f(", n) + repeat_text(")", n) +
               "\n    except E:\n        pass\n";
      },
  };
}

}  // namespace qm::test
