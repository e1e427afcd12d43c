// The work of a parse that fails, counted (rule entries and arena bytes, not
// time), at one size and at four times that size:
// - a broken first line followed by valid lines costs what a clean parse of
//   those lines costs, plus a constant (the second pass is bounded by the
//   statement it fails in);
// - valid statements followed by a broken line cost what a clean parse of
//   them costs, plus a constant (the second pass reads again only what it
//   could stop in);
// - nested brackets before an error cost work linear in their depth (the
//   second pass parses each bracketed form once per mode).

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "parser/grammar/parser.hpp"
#include "support/stack_thread.hpp"

namespace {

std::string repeat(const std::string& piece, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += piece;
  return s;
}

qm::ParseWork work_of(const std::string& text, qm::GrammarTier tier) {
  qm::ParseWork work;
  EXPECT_TRUE(qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, [&] {
    (void)qm::Parser::create(text, tier).parse_module(&work);
  }));
  return work;
}

TEST(SecondPassGrowth, BrokenLineThenValidLinesCostsWhatTheLinesCost) {
  const std::vector<std::string> broken = {
      "[" + repeat("*[", 198) + "*x" + repeat("]", 199) + " $\n",
      "del " + repeat("(*", 100) + "x" + repeat(",)", 100) + "\n",
      repeat("(", 196) + "x" + repeat(" +1)", 196) + " +\n",
      "f(a b)\n",
      "x +\n",
  };
  constexpr std::size_t N = 3000;
  for (qm::GrammarTier tier : {qm::GrammarTier::Py312, qm::GrammarTier::Py314}) {
    const qm::ParseWork clean = work_of(repeat("x = 1\n", N), tier);
    const qm::ParseWork clean4 = work_of(repeat("x = 1\n", 4 * N), tier);
    for (const std::string& line : broken) {
      SCOPED_TRACE(line.substr(0, 20));
      const qm::ParseWork w = work_of(line + repeat("x = 1\n", N), tier);
      const qm::ParseWork w4 = work_of(line + repeat("x = 1\n", 4 * N), tier);
      // The 3N lines more cost no more than they cost in a clean parse.
      EXPECT_LE(w4.rule_steps - w.rule_steps, clean4.rule_steps - clean.rule_steps + 100);
      EXPECT_LE(w4.arena_bytes, w.arena_bytes + 2 * (clean4.arena_bytes - clean.arena_bytes));
    }
  }
}

TEST(SecondPassGrowth, ValidStatementsThenBrokenLineCostWhatTheStatementsCost) {
  const std::vector<std::string> valid = {
      "x = 1\n",
      "def f(a, b=1, *c, d, **e) -> int:\n    return [i for i in a if i] or {k: v for k, v in e}\n",
      "@dec(x, key=1)\nclass C(B, metaclass=M):\n    x: int = 3\n    def g(self): return self.x[1:2, ...]\n",
      "print(x, end='')\ny = re.match(p, s).group(1) if s else None\n",
      "try:\n    import a.b as c\nexcept (E, F) as e:\n    raise X from e\nfinally:\n    pass\n",
      "with open(p) as f, g() as (a, b):\n    async def h(): await f(*a, **b)\n",
  };
  const std::vector<std::string> broken = {"x +\n", "f(a b)\n", "if x\n", "print 'x'\n"};
  constexpr std::size_t N = 500;
  for (qm::GrammarTier tier : {qm::GrammarTier::Py312, qm::GrammarTier::Py314}) {
    for (const std::string& statement : valid) {
      const qm::ParseWork clean = work_of(repeat(statement, N), tier);
      const qm::ParseWork clean4 = work_of(repeat(statement, 4 * N), tier);
      for (const std::string& line : broken) {
        SCOPED_TRACE(statement.substr(0, 20) + " / " + line);
        const qm::ParseWork w = work_of(repeat(statement, N) + line, tier);
        const qm::ParseWork w4 = work_of(repeat(statement, 4 * N) + line, tier);
        // What the error adds to the clean parse does not grow with the
        // statements before it.
        EXPECT_LE(w4.rule_steps - clean4.rule_steps, w.rule_steps - clean.rule_steps + 100);
        EXPECT_LE(w4.arena_bytes - clean4.arena_bytes, w.arena_bytes - clean.arena_bytes + 64 * 1024);
      }
    }
  }
}

struct Nesting {
  const char* open;
  const char* close;
  const char* inner;
};

TEST(SecondPassGrowth, NestedBracketsBeforeAnErrorCostLinearWork) {
  const std::vector<Nesting> nestings = {
      {"(", ")", "x"},        {"[", "]", "x"},          {"{", "}", "x"},       {"{x: ", "}", "x"},
      {"(a, ", ")", "b"},     {"f(", ")", "x"},         {"f(k=", ")", "1"},    {"f(*", ")", "x"},
      {"a[", "]", "0"},       {"a[1:", "]", "2"},       {"(lambda: ", ")", "0"}, {"(a if ", " else b)", "c"},
      {"[x for x in ", "]", "y"}, {"(x := ", ")", "1"}, {"-(", ")", "1"},      {"not (", ")", "x"},
      {"(*", ",)", "x"},      {"[*", "]", "x"},         {"(", ").a", "x"},     {"(", ")()", "x"},
      {"(", ")[0]", "x"},     {"(", " +1)", "x"},       {"(yield ", ")", "x"},
  };
  // (F-strings nested in their fields are not bracketed forms: their field
  // probes still grow faster, within the field-nesting limit.)
  const std::vector<std::string> forms = {"%\nx +\n", "% = 1\nx +\n", "x = % $\n", "del %\nx +\n", "f(%, a b)\n"};
  auto fill = [](const std::string& form, const Nesting& n, int depth) {
    const std::string e = repeat(n.open, depth) + n.inner + repeat(n.close, depth);
    std::string s;
    for (char c : form) s += c == '%' ? e : std::string(1, c);
    return s;
  };
  // Linear work gives 4 times as much at four times the depth, quadratic 16,
  // cubic 64.
  constexpr double LIMIT = 6.0;
  std::vector<std::string> failures;
  int turn = 0;
  for (const Nesting& n : nestings) {
    for (const std::string& form : forms) {
      const qm::GrammarTier tier = turn++ % 2 == 0 ? qm::GrammarTier::Py312 : qm::GrammarTier::Py314;
      const qm::ParseWork w = work_of(fill(form, n, 12), tier);
      const qm::ParseWork w4 = work_of(fill(form, n, 48), tier);
      const double ratio = static_cast<double>(w4.rule_steps) / static_cast<double>(std::max<std::uint64_t>(w.rule_steps, 1));
      if (ratio > LIMIT) {
        std::ostringstream out;
        out << fill(form, n, 1) << ": " << w.rule_steps << " -> " << w4.rule_steps;
        failures.push_back(out.str());
      }
    }
  }
  std::ostringstream all;
  for (const auto& f : failures) all << "\n  " << f;
  EXPECT_TRUE(failures.empty()) << failures.size() << " forms grow faster than linearly:" << all.str();
}

}  // namespace
