// The builder and the analysis on the deepest trees the parser accepts (on the
// 64 MiB analysis stack), on very wide modules (many names, many methods, many
// sibling lambdas) and on deeply nested scopes that each bind names of their
// own: all must cost linear work. Linearity compares the work counted in the
// table's build and analysis (not the parse) at n/4 and n.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "../../deep_forms.hpp"
#include "parser/grammar/parse.hpp"
#include "parser/symtable/symbol_table.hpp"
#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"
#include "../../work_growth.hpp"

namespace {

using qm::test::deepest_accepted;
using qm::test::nested_blocks;
using qm::test::repeat;
using qm::test::FormTestName;
using qm::test::WideForm;

struct TableRun {
  bool parsed = false;
  bool built = false;  // build and analysis both passed
  std::string error;
  std::size_t scopes = 0;
  qm::test::WorkCounts work;  // of the build and the analysis
};

TableRun run_table(const std::string& source, unsigned minor) {
  TableRun out;
  auto started = qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, [&] {
    qm::GRAMMAR_MINOR_VERSION.store(minor);
    auto tier = qm::tier_for_minor(minor);
    auto module = qm::parse_module_body(source);
    if (!module) return;
    out.parsed = true;
    out.work = qm::test::work_of([&] {
      auto table = qm::build_symbol_table(module->body, false, tier);
      if (table) {
        auto done = qm::analyze_symbol_table(*table, tier);
        out.built = done.has_value();
        if (!done) out.error = done.error().message;
        out.scopes = table->scopes.size();
      } else {
        out.error = table.error().message;
      }
    });
  });
  EXPECT_TRUE(started.has_value());
  return out;
}

struct DeepForm {
  const char* name;
  std::function<std::string(std::size_t)> make;
};

const DeepForm DEEP_FORMS[] = {
    {"lambdas", [](std::size_t n) { return "f = " + repeat("lambda: ", n) + "x\n"; }},
    {"lambdas with defaults", [](std::size_t n) { return repeat("lambda a=", n) + "x" + repeat(": a", n) + "\n"; }},
    {"unary minus", [](std::size_t n) { return repeat("-", n) + "x\n"; }},
    {"plus chain", [](std::size_t n) { return "x" + repeat("+x", n) + "\n"; }},
    {"conditionals", [](std::size_t n) { return repeat("a if b else ", n) + "c\n"; }},
    {"calls chained", [](std::size_t n) { return "f" + repeat("()", n) + "\n"; }},
    {"attributes", [](std::size_t n) { return "a" + repeat(".b", n) + "\n"; }},
    {"power chain", [](std::size_t n) { return repeat("x**", n) + "x\n"; }},
    {"comprehensions in parentheses", [](std::size_t n) {
       return repeat("[x for x in ", n) + "y" + repeat("]", n) + "\n";
     }},
    {"nested functions", [](std::size_t n) { return nested_blocks("def f", "(x):\n", n); }},
    {"nested classes", [](std::size_t n) { return nested_blocks("class C", ":\n", n); }},
    {"nested ifs", [](std::size_t n) { return nested_blocks("if x", ":\n", n) + "\n"; }},
    {"elif chain", [](std::size_t n) { return "if a:\n  pass\n" + repeat("elif b:\n  x = y\n", n); }},
    {"nested generics", [](std::size_t n) { return nested_blocks("def f", "[T: T](x):\n", n); }},
};

void PrintTo(const DeepForm& f, std::ostream* out) { *out << f.name; }

class DeepTable : public ::testing::TestWithParam<DeepForm> {};

TEST_P(DeepTable, DeepestAcceptedFormBuildsAndAnalyses) {
  const DeepForm& f = GetParam();
  // 3.14: the tier with the most scopes per definition (annotation scopes).
  for (unsigned minor : {12u, 13u, 14u}) {
    std::size_t n = deepest_accepted(f.make, minor, f.name);
    TableRun r = run_table(f.make(n), minor);
    ASSERT_TRUE(r.parsed) << f.name << " n=" << n;
    EXPECT_TRUE(r.built) << f.name << " at n=" << n << ": " << r.error;
    RecordProperty(std::string(f.name) + " 3." + std::to_string(minor), std::to_string(n));
  }
}

INSTANTIATE_TEST_SUITE_P(Robustness, DeepTable, ::testing::ValuesIn(DEEP_FORMS), FormTestName());

const WideForm WIDE_FORMS[] = {
    {"distinct names", [](std::size_t n) {
       std::string s;
       for (std::size_t i = 0; i < n; ++i) s += "n" + std::to_string(i) + " = m" + std::to_string(i) + "\n";
       return s;
     },
     200'000},
    {"methods of one class", [](std::size_t n) {
       std::string s = "class C:\n";
       for (std::size_t i = 0; i < n; ++i) s += "    def m" + std::to_string(i) + "(self): return __x\n";
       return s;
     },
     50'000},
    {"sibling lambdas", [](std::size_t n) { return "def f(a):\n    return [" + repeat("lambda: a, ", n) + "]\n"; },
     100'000},
    {"free names of many closures", [](std::size_t n) {
       std::string s = "def f():\n";
       for (std::size_t i = 0; i < n; ++i) s += "    v" + std::to_string(i) + " = 1\n";
       for (std::size_t i = 0; i < n; ++i) s += "    def g" + std::to_string(i) + "(): return v" + std::to_string(i) + "\n";
       return s;
     },
     20'000},
};

class WideTable : public ::testing::TestWithParam<WideForm> {};

TEST_P(WideTable, LinearInTheNumberOfNamesAndScopes) {
  const WideForm& f = GetParam();
  const TableRun small = run_table(f.make(f.n / 4), 14);
  const TableRun large = run_table(f.make(f.n), 14);
  ASSERT_TRUE(small.built) << small.error;
  ASSERT_TRUE(large.built) << large.error;
  EXPECT_EQ(qm::test::work_growth_problems(small.work, large.work,
                                           {"symbol table build steps", "symbol table analysis steps"}),
            "")
      << f.name;
}

INSTANTIATE_TEST_SUITE_P(Robustness, WideTable, ::testing::ValuesIn(WIDE_FORMS), FormTestName());

// Scopes nested d deep, each binding ten names of its own: what the analysis
// hands to nested scopes changes by the names each scope adds, so the names
// copied grow with d, not with d squared (every scope copying all the names
// above it).
struct NestedForm {
  const char* name;
  std::function<std::string(std::size_t)> make;
  std::size_t d;  // the larger depth
};

void PrintTo(const NestedForm& f, std::ostream* out) { *out << f.name; }

// Parameters of level d: "a{d}_0, ..., a{d}_9".
std::string params(std::size_t d) {
  std::string s;
  for (int i = 0; i < 10; ++i) s += (i ? ", a" : "a") + std::to_string(d) + "_" + std::to_string(i);
  return s;
}

const NestedForm NESTED_FORMS[] = {
    {"lambdas with ten parameters each", [](std::size_t n) {
       std::string s = "f = ";
       for (std::size_t d = 0; d < n; ++d) s += "lambda " + params(d) + ": ";
       return s + "a0_0\n";
     },
     1'000},
    {"lambdas whose defaults read the level around them", [](std::size_t n) {
       std::string s = "f = ";
       for (std::size_t d = 0; d < n; ++d) {
         s += "lambda " + params(d) + ", b" + std::to_string(d) + "=" + (d ? "b" + std::to_string(d - 1) : "0") + ": ";
       }
       return s + "a0_0\n";
     },
     1'000},
    {"lambdas in comprehensions", [](std::size_t n) {
       std::string s = "f = ";
       for (std::size_t d = 0; d < n; ++d) s += "[lambda " + params(d) + ": ";
       s += "a0_0";
       for (std::size_t d = 0; d < n; ++d) s += " for q" + std::to_string(d) + " in r]";
       return s + "\n";
     },
     160},  // 160 brackets deep, within the 200 the parser allows
};

class NestedTable : public ::testing::TestWithParam<NestedForm> {};

TEST_P(NestedTable, NamesCopiedGrowWithTheDepth) {
  const NestedForm& f = GetParam();
  for (unsigned minor : {12u, 14u}) {
    const TableRun small = run_table(f.make(f.d / 4), minor);
    const TableRun large = run_table(f.make(f.d), minor);
    ASSERT_TRUE(small.built) << small.error;
    ASSERT_TRUE(large.built) << large.error;
    RecordProperty(std::string(f.name) + " 3." + std::to_string(minor),
                   qm::test::work_text(small.work) + " at d/4; " + qm::test::work_text(large.work) + " at d");
    EXPECT_EQ(qm::test::work_growth_problems(small.work, large.work,
                                             {"symbol table analysis steps", "symbol table names copied"}),
              "")
        << f.name << " 3." << minor;
  }
}

INSTANTIATE_TEST_SUITE_P(Robustness, NestedTable, ::testing::ValuesIn(NESTED_FORMS), FormTestName());

}  // namespace
