#pragma once
// Helpers of the robustness tests over deep and wide generated modules: text
// repetition, nested blocks, the deepest nesting of a form that the parser
// accepts, and the record of a wide form (for the n/4 against n growth
// comparisons of counted work).

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "parser/grammar/depth_bounds.hpp"
#include "parser/grammar/parse.hpp"
#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"

namespace qm::test {

inline std::string repeat(std::string_view piece, std::size_t n) {
  std::string s;
  s.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) s += piece;
  return s;
}

// n blocks, each nested in the one before: head + i + tail on line i, indented
// by i spaces, then "return x" at the innermost level.
inline std::string nested_blocks(std::string_view head, std::string_view tail, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s.append(i, ' ');
    s += head;
    s += std::to_string(i);
    s += tail;
  }
  s.append(n, ' ');
  s += "return x\n";
  return s;
}

// The largest n up to `hi` at which the parser accepts make(n) at the tier of
// `minor` (it accepts n = 1), by bisection. By default hi is one more than the
// tier's tree bound, where every form whose levels are each at least one tree
// level is refused (an error otherwise).
inline std::size_t deepest_accepted(const std::function<std::string(std::size_t)>& make, unsigned minor,
                                    std::string_view name, std::size_t hi = 0) {
  auto accepted = [&](std::size_t n) {
    bool ok = false;
    auto started = run_with_stack(ANALYSIS_STACK_BYTES, [&] {
      GRAMMAR_MINOR_VERSION.store(minor);
      ok = parse_module_body(make(n)).has_value();
    });
    return started && ok;
  };
  std::size_t lo = 1;
  const bool given = hi != 0;
  if (!given) hi = max_nesting_depth(tier_for_minor(minor)) + 1;
  if (accepted(hi)) {
    // A flat form, tried as far as the `hi` given; past the tree bound, an error.
    EXPECT_TRUE(given) << name << " is accepted past the tree bound of 3." << minor;
    return hi;
  }
  while (hi - lo > 1) {
    std::size_t mid = lo + (hi - lo) / 2;
    (accepted(mid) ? lo : hi) = mid;
  }
  return lo;
}

// A module of n repetitions of one construct, and the large n of its growth
// comparison (against n / 4).
struct WideForm {
  const char* name;
  std::function<std::string(std::size_t)> make;
  std::size_t n;
};

inline void PrintTo(const WideForm& f, std::ostream* out) { *out << f.name; }

// The name of a parameterised test of a form: its name with every character
// other than a letter or a digit made "_".
struct FormTestName {
  template <class Info>
  std::string operator()(const Info& info) const {
    std::string s = info.param.name;
    for (char& c : s) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return s;
  }
};

}  // namespace qm::test
