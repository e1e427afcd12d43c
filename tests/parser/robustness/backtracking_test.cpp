// Backtracking without memoisation can take exponential time on nested input:
// a rule that parses a bracket's contents, fails at its end and lets another
// alternative parse them again doubles the work at every level. Brackets nest
// at most 200 deep, but 2^200 is forever. Every nesting form below, inside
// every statement form, is parsed at doubling depths (24, 48, 96) and its work
// counted (work_growth.hpp): each doubling of the depth may cost at most
// DOUBLING_FACTOR times more, far below the 2^24 and more of two re-parses per
// level. The statements are valid and invalid alike (an invalid one makes the
// parser run its second pass, with the specific error rules). Each form is
// checked at one tier, 3.12 and 3.14 taking turns, to keep the run short.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "big_stack_run.hpp"

namespace {

constexpr auto HANG_LIMIT = std::chrono::seconds(20);
// Doubling the depth may multiply the work by at most this (and the margin of
// work_growth.hpp): linear work gives 2, quadratic 4, cubic 8; two parses per
// level 2^depth. This is there to catch the exponential kind (the second pass
// over nested f-strings grows quadratically, within their nesting limit);
// LinearInDepth holds the second pass to linear.
constexpr double DOUBLING_FACTOR = 8.0;
constexpr int LINES = 5;

struct Nesting {
  const char* open;
  const char* close;
  const char* inner;
};

const std::vector<Nesting> NESTINGS = {
    {"(", ")", "x"},
    {"[", "]", "x"},
    {"{", "}", "x"},
    {"{x: ", "}", "x"},
    {"(a, ", ")", "b"},
    {"f(", ")", "x"},
    {"f(k=", ")", "1"},
    {"f(*", ")", "x"},
    {"a[", "]", "0"},
    {"a[1:", "]", "2"},
    {"(lambda: ", ")", "0"},
    {"(a if ", " else b)", "c"},
    {"[x for x in ", "]", "y"},
    {"(x for x in ", ")", "y"},
    {"(x := ", ")", "1"},
    {"-(", ")", "1"},
    {"not (", ")", "x"},
    {"(*", ",)", "x"},
    {"[*", "]", "x"},
    {"(yield ", ")", "x"},
    {"(await ", ")", "x"},
    {"f'{", "}'", "1"},
    {"(", ").a", "x"},
    {"(", ")()", "x"},
    {"(", ")[0]", "x"},
    {"(", ",)", "x"},
    {"(", " +1)", "x"},
};

// "%" stands for the nested expression.
const std::vector<const char*> STATEMENTS = {
    "%\n",
    "% = 1\n",
    "x = %\n",
    "% += 1\n",
    "x: % = 1\n",
    "for % in y: pass\n",
    "with %: pass\n",
    "with % as f: pass\n",
    "del %\n",
    "return %\n",
    "assert %, %\n",
    "def f(a=%): pass\n",
    "class A(%): pass\n",
    "@%\ndef f(): pass\n",
    "print(%\n",
    "% +\n",
    "% = \n",
    "x = % if\n",
    "f(%, **k, *a)\n",
    "% := 1\n",
    "lambda: % = 1\n",
    "[% for % in %] = 1\n",
    "type X = %\n",
};

// Nested patterns of the match statement, with the same doubling.
const std::vector<Nesting> PATTERNS = {
    {"[", "]", "1"},
    {"(", ")", "1"},
    {"(", ",)", "1"},
    {"{1: ", "}", "1"},
    {"C(", ")", "1"},
    {"C(a=", ")", "1"},
    {"(1 | ", ")", "2"},
    {"[*_, ", "]", "1"},
    {"(", ") as y", "1"},
};

const std::vector<const char*> MATCH_FORMS = {
    "match x:\n    case %: pass\n",
    "match x:\n    case % if y: pass\n",
    "match x:\n    case %:\n",
    "match x:\n    case % = 1: pass\n",
};

std::string nest(const Nesting& n, int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += n.open;
  s += n.inner;
  for (int i = 0; i < depth; ++i) s += n.close;
  return s;
}

std::string fill(const char* form, const std::string& expr) {
  std::string s;
  for (const char* p = form; *p; ++p) {
    if (*p == '%') s += expr;
    else s += *p;
  }
  return s;
}

struct Growth {
  int lines = LINES;          // copies of the filled form
  const char* suffix = "";    // then this, once
  int max_depth = 96;         // depths max/4, max/2, max
  double factor = DOUBLING_FACTOR;
};

// The input of one form at one depth.
std::shared_ptr<const std::string> input(const Nesting& n, const char* form, int depth, const Growth& run_as) {
  std::string line = fill(form, nest(n, depth));
  std::string text;
  for (int i = 0; i < run_as.lines; ++i) text += line;
  text += run_as.suffix;
  return std::make_shared<const std::string>(std::move(text));
}

// Counts one form's work at doubling depths; an empty text when it grows as
// it should, otherwise a description of the blow-up.
std::string check_growth(const Nesting& n, const char* form, std::uint32_t minor, const Growth& run_as) {
  std::optional<qm::test::WorkCounts> previous;
  int previous_depth = 0;
  for (int d = run_as.max_depth / 4; d <= run_as.max_depth; d *= 2) {
    auto outcome = qm_test::parse_on_analysis_stack(input(n, form, d, run_as), minor, false, HANG_LIMIT);
    if (!outcome) return "no result after " + std::to_string(HANG_LIMIT.count()) + " s at depth " + std::to_string(d);
    if (previous) {
      const std::string problems = qm::test::work_growth_problems(*previous, outcome->work, {"parser rule steps"}, run_as.factor);
      if (!problems.empty()) {
        return "depth " + std::to_string(previous_depth) + " to " + std::to_string(d) + ": " + problems;
      }
    }
    previous = std::move(outcome->work);
    previous_depth = d;
  }
  return {};
}

std::string one_line(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

void check_all(const std::vector<Nesting>& nestings, const std::vector<const char*>& forms, const Growth& run_as = {}) {
  std::vector<std::string> failures;
  std::size_t turn = 0;
  for (const Nesting& n : nestings) {
    for (const char* form : forms) {
      const std::uint32_t minor = turn++ % 2 == 0 ? 12 : 14;
      std::string why = check_growth(n, form, minor, run_as);
      if (!why.empty()) {
        failures.push_back("3." + std::to_string(minor) + " " + one_line(fill(form, nest(n, 2))) + " : " + why);
      }
    }
  }
  std::ostringstream all;
  for (const auto& f : failures) all << "\n  " << f;
  EXPECT_TRUE(failures.empty()) << failures.size() << " forms grow faster than linearly with nesting:" << all.str();
}

TEST(Backtracking, NestedExpressionsInStatements) { check_all(NESTINGS, STATEMENTS); }

TEST(Backtracking, NestedPatterns) { check_all(PATTERNS, MATCH_FORMS); }

// Valid nested lines followed by an error elsewhere: the second pass parses
// them again with the specific error rules on.
TEST(Backtracking, ValidLinesBeforeAnError) {
  check_all(NESTINGS, {"%\n", "x = %\n", "f(%)\n", "del %\n", "for % in y: pass\n"},
            Growth{.lines = 1, .suffix = "x +\n", .max_depth = 48});
}

// Work linear in the depth of nesting: the second pass parses each bracketed
// form once per mode, however many enclosing brackets probe it.
TEST(Backtracking, LinearInDepth) {
  check_all(NESTINGS, {"%\n", "% = 1\n"}, Growth{.lines = 1, .suffix = "x +\n", .max_depth = 192, .factor = 2});
}

}  // namespace
