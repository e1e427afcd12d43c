#pragma once
// Inputs for the robustness tests of the analysis passes: repeated pieces, the
// deepest tree of a shape that the parser accepts, and the growth check that
// the CPU time of an input four times larger stays within a generous multiple
// of four times the smaller one's.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "parser/grammar/parser.hpp"

namespace qm::test {

inline std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The pieces before + i + after for i from 0 to n-1.
inline std::string repeat_indexed(std::string_view before, std::string_view after, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += std::string(before) + std::to_string(i) + std::string(after);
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

struct GrowthShape {
  const char* name;
  std::function<std::string(int)> make;
  int n;
};

// Expects `cpu_seconds` of make(n) to stay within 3 times four times that of
// make(n / 4). A busy machine can slow one measurement down by more than the
// margin; quadratic work fails every attempt, so three attempts are allowed.
inline void expect_linear_growth(const GrowthShape& s, const std::function<double(const std::string&)>& cpu_seconds) {
  double small = 0, large = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    small = cpu_seconds(s.make(s.n / 4));
    large = cpu_seconds(s.make(s.n));
    if (large <= 4 * 3 * small + 0.05) break;
  }
  EXPECT_LE(large, 4 * 3 * small + 0.05) << s.name << ": " << small << " s, then " << large << " s";
}

}  // namespace qm::test
