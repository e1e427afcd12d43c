// The binding analysis on the deepest trees the parser accepts (on the 64 MiB
// analysis stack) and on very wide modules: many sibling scopes of one name on
// one line, many definitions, many reads of unbound names beside many scopes,
// many reads of a closure name, many imports beside long strings must cost
// linear work. Linearity compares the work counted in the correlation and the
// analysis (not the parse or the table) at n/4 and n.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "../../deep_forms.hpp"
#include "engine/lexical/lexical_bindings.hpp"
#include "engine/lexical/scope_correlation.hpp"
#include "engine/source/source_file.hpp"
#include "parser/grammar/parse.hpp"
#include "parser/symtable/symbol_table.hpp"
#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"
#include "../../work_growth.hpp"

namespace qm {
namespace {

using test::deepest_accepted;
using test::nested_blocks;
using test::repeat;

struct LexicalRun {
  bool parsed = false;
  bool built = false;
  bool correlated = false;
  std::size_t uses = 0, imports = 0;
  test::WorkCounts work;  // of the correlation and the analysis
};

// Runs parse, symbol table, correlation and binding analysis on a thread with the analysis stack;
// each early return leaves the later flags false, so a caller can tell a parse refusal (parsed
// false) from a table refusal (built false). Only the correlation and the analysis sit inside
// work_of, so the counts leave out parsing and table building.
LexicalRun run_lexical(const std::string& source, unsigned minor, bool resolve_only) {
  LexicalRun out;
  auto started = run_with_stack(ANALYSIS_STACK_BYTES, [&] {
    // Set on the running thread before parsing, so the parse and the tier both follow the
    // requested minor version.
    GRAMMAR_MINOR_VERSION.store(minor);
    const GrammarTier tier = tier_for_minor(minor);
    auto parsed = parse_module_with_comments(source);
    if (!parsed) return;
    out.parsed = true;
    const auto& body = parsed->first.body;
    auto table = build_symbol_table(body, has_future_annotations(body), tier);
    // Either a failed build or a failed analysis of the table counts as not built; the deep test
    // skips such forms instead of failing.
    if (!table || !analyze_symbol_table(*table, tier)) return;
    out.built = true;
    const SourceFile file = SourceFile::build(source, parsed->second);
    out.work = test::work_of([&] {
      // The walk reports success through its failed flag; the analysis still runs when the walk
      // fails.
      out.correlated = !correlate_scopes(body, *table).failed;
      const LexicalReport r = analyze_lexical_bindings(body, file, parsed->second, *table, resolve_only);
      out.uses = r.uses.size();
      out.imports = r.imports.size();
    });
  });
  // An empty result means the analysis thread never started; the returned run then has every flag
  // false.
  EXPECT_TRUE(started.has_value());
  return out;
}

struct DeepForm {
  const char* name;
  std::function<std::string(std::size_t)> make;
  // The lint call reports nothing for an unreliable module, so without resolve-only the uses count
  // would be zero and the uses check in the deep test would fail.
  bool resolve_only = false;  // generic forms make the module unreliable
};

// Each maker nests its construct n times; for example, lambdas at n=2 give "f = lambda: lambda:
// x\n".
const DeepForm DEEP_FORMS[] = {
    {"lambdas", [](std::size_t n) { return "f = " + repeat("lambda: ", n) + "x\n"; }},
    {"lambdas with defaults", [](std::size_t n) { return repeat("lambda a=", n) + "x" + repeat(": a", n) + "\n"; }},
    {"list comprehensions", [](std::size_t n) { return repeat("[x for x in ", n) + "y" + repeat("]", n) + "\n"; }},
    {"generator expressions", [](std::size_t n) { return repeat("(x for x in ", n) + "y" + repeat(")", n) + "\n"; }},
    {"comprehension elements", [](std::size_t n) {
       // At n=2 this gives "class C:\n    z = [[x for x in y] for x in y]\n", comprehensions
       // nested inside the element of the outer one within a class body.
       return "class C:\n    z = " + repeat("[", n) + "x" + repeat(" for x in y]", n) + "\n";
     }},
    {"plus chain", [](std::size_t n) { return "x" + repeat("+x", n) + "\n"; }},
    {"calls chained", [](std::size_t n) { return "f" + repeat("(a)", n) + "\n"; }},
    {"nested calls", [](std::size_t n) { return repeat("f(", n) + "x" + repeat(")", n) + "\n"; }},
    {"nested functions", [](std::size_t n) { return nested_blocks("def f", "(x):\n", n); }},
    {"nested annotated functions", [](std::size_t n) { return nested_blocks("def f", "(x: T) -> T:\n", n); }},
    {"nested classes", [](std::size_t n) { return nested_blocks("class C", ":\n", n); }},
    {"nested generics", [](std::size_t n) { return nested_blocks("def f", "[T: T](x):\n", n); }, true},
};

// Lets gtest name a form by its label in failure output.
void PrintTo(const DeepForm& f, std::ostream* out) { *out << f.name; }

class DeepLexical : public ::testing::TestWithParam<DeepForm> {};

TEST_P(DeepLexical, DeepestAcceptedFormCorrelates) {
  const DeepForm& f = GetParam();
  for (unsigned minor : {12u, 13u, 14u}) {
    // n is the deepest nesting the parser still accepts at this minor, so it can differ between
    // 3.12, 3.13 and 3.14.
    const std::size_t n = deepest_accepted(f.make, minor, f.name);
    const LexicalRun r = run_lexical(f.make(n), minor, f.resolve_only);
    ASSERT_TRUE(r.parsed) << f.name << " n=" << n;
    if (!r.built) continue;  // refused by the table (as the interpreter refuses it): nothing to analyse
    EXPECT_TRUE(r.correlated) << f.name << " at n=" << n;
    EXPECT_GT(r.uses, 0u) << f.name << " at n=" << n;
    // Records the depth reached per form and version in the test's output properties.
    RecordProperty(std::string(f.name) + " 3." + std::to_string(minor), std::to_string(n));
  }
}

INSTANTIATE_TEST_SUITE_P(Robustness, DeepLexical, ::testing::ValuesIn(DEEP_FORMS), test::FormTestName());

// Each entry gives the large size n; the linearity test also runs n/4. For example, the first form
// at 40'000 builds a tuple of 40'000 lambdas, and 10'000 at the small size.
const test::WideForm WIDE_FORMS[] = {
    {"sibling lambdas on one line", [](std::size_t n) { return "f = (" + repeat("lambda a: a, ", n) + ")\n"; },
     40'000},
    {"sibling lambdas in a class comprehension",
     [](std::size_t n) { return "class C:\n    f = [(" + repeat("lambda: i, ", n) + ") for i in r]\n"; }, 40'000},
    {"functions of one module", [](std::size_t n) {
       std::string s;
       for (std::size_t i = 0; i < n; ++i) s += "def f" + std::to_string(i) + "(a): return a\n";
       return s;
     },
     20'000},
    {"distinct unbound reads beside many scopes", [](std::size_t n) {
       // n lambda scopes all bound to g, then n distinct unbound names u0 through u(n-1), one read
       // per line.
       std::string s = repeat("g = lambda: 0\n", n);
       for (std::size_t i = 0; i < n; ++i) s += "u" + std::to_string(i) + "\n";
       return s;
     },
     40'000},
    {"closure reads through nested lambdas", [](std::size_t n) {
       // One local x read n times from inside three nested lambdas, so every read crosses three
       // scopes to reach f.
       return "def f():\n    x = 1\n    return lambda: lambda: lambda: (" + repeat("x, ", n) + ")\n";
     },
     100'000},
    {"imports beside long strings", [](std::size_t n) {
       std::string s;
       for (std::size_t i = 0; i < n; ++i) s += "import m" + std::to_string(i) + "\n";
       // No word of the string and no type comment name w0, w1 and so on equals an import name m0,
       // m1 and so on, so every one of the n imports stays unread and unexported.
       s += "'''" + repeat("word ", 4 * n) + "'''\n";
       for (std::size_t i = 0; i < n; ++i) s += "x = 1  # type: w" + std::to_string(i) + "\n";
       return s;
     },
     20'000},
    {"reads inside many comprehensions", [](std::size_t n) {
       return repeat("[a + b + c for a, b, c in t]\n", n);
     },
     20'000},
};

class WideLexical : public ::testing::TestWithParam<test::WideForm> {};

TEST_P(WideLexical, LinearInTheNumberOfReadsAndScopes) {
  const test::WideForm& f = GetParam();
  // Both sizes use minor 12 and the lint call, not resolve-only.
  const LexicalRun small = run_lexical(f.make(f.n / 4), 12, false);
  const LexicalRun large = run_lexical(f.make(f.n), 12, false);
  ASSERT_TRUE(small.built && large.built) << f.name;
  EXPECT_TRUE(large.correlated) << f.name;
  EXPECT_GT(large.uses + large.imports, 0u) << f.name;
  // An empty text means neither named counter grew beyond linear between n/4 and n.
  EXPECT_EQ(test::work_growth_problems(small.work, large.work, {"lexical walk steps", "lexical analysis steps"}), "")
      << f.name;
}

INSTANTIATE_TEST_SUITE_P(Robustness, WideLexical, ::testing::ValuesIn(WIDE_FORMS), test::FormTestName());

}  // namespace
}  // namespace qm
