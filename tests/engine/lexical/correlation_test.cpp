// The scope correlation walk: which table scope each read is recorded in and
// which scopes enclose it, for every construct that opens a scope; several
// scopes of one name on one line; the scopes inside annotations at each tier;
// and the failures (a bound written below its type parameter at 3.13 and
// 3.14, a table of another tree).

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "lexical_support.hpp"

namespace qm {
namespace {

struct CorrelationCase {
  const char* label;
  const char* source;
  std::vector<unsigned> minors;
  const char* scopes;  // "name@Kind:scope" per read; empty: not compared
  const char* chains;  // "name@scope<parent<...<top" per read; empty: not compared
  const char* uses;    // uses_text of the resolve-only report; empty: not compared
};

void PrintTo(const CorrelationCase& c, std::ostream* out) { *out << c.label; }

const std::vector<unsigned> ALL = {12, 13, 14};

const CorrelationCase CORRELATION_CASES[] = {
    {"two lambdas on one line take the two children in order", "f = (lambda a: a, lambda b: b)\n", ALL,
     "a@Function:lambda b@Function:lambda", "", "a=local b=local"},
    {"lambda in a list comprehension in a function", "def f(xs):\n    return [lambda: x for x in xs]\n", ALL, "",
     "xs@f<top x@lambda<f<top", "xs=local x=comprehension"},
    {"class comprehension: iterable in the class, element around it",
     "class C:\n    names = [n for n in other]\n", ALL, "other@Class:C n@Module:top", "", ""},
    {"lambda in a class comprehension stands among the class's children",
     "class C:\n    fs = [lambda: i for i in range(3)]\n", ALL, "range@Class:C i@Function:lambda",
     "range@C<top i@lambda<C<top", "range=builtin_or_implicit i=comprehension"},
    {"generator expression in a class comprehension",
     "class C:\n    x = [(j for j in i) for i in rows]\n", ALL,
     "rows@Class:C i@Module:top j@Function:genexpr", "", ""},
    {"generic function: type parameters, bound, annotations, body", "def f[T: Bound](x: T) -> T:\n    return x\n",
     ALL, "Bound@TypeVarBound:T T@TypeParams:f T@TypeParams:f x@Function:f",
     "Bound@T<f<top T@f<top T@f<top x@f<f<top", ""},
    {"generic class: bases inside the type-parameter scope", "class C[T: B](Base[T]):\n    x = T\n", ALL,
     "B@TypeVarBound:T Base@TypeParams:C T@TypeParams:C T@Class:C", "", ""},
    {"generic type alias with a bound and a default", "type A[K: B = D] = K\n", {13, 14},
     "B@TypeVarBound:K D@TypeVarBound:K K@TypeAlias:A", "B@K<A<top D@K<A<top K@A<A<top", ""},
    {"type parameters on their own lines, bounds beside them", "def f[\n    T: int,\n    U = str,\n](): pass\n",
     {13, 14}, "int@TypeVarBound:T str@TypeVarBound:U", "", ""},
    {"lambdas of an annotated assignment, 3.12 and 3.13", "x: (lambda p: p) = (lambda q: q)\n", {12, 13}, "",
     "p@lambda<top q@lambda<top", "p=local! q=local"},
    {"lambdas of an annotated assignment, 3.14 annotation scope", "x: (lambda p: p) = (lambda q: q)\n", {14}, "",
     "p@lambda<__annotate__<top q@lambda<top", "p=local! q=local"},
    {"annotations of locals at 3.14", "def f():\n    a: int\n    b: (lambda p: p)\n", {14},
     "int@Function:f p@Function:lambda", "int@f<top p@lambda<__annotate__<f<top", ""},
    {"a function named like the annotation scope", "def __annotate__(x: int):\n    return x\n", ALL,
     "int@Module:top x@Function:__annotate__", "", ""},
    {"scopes inside annotations under the future import",
     "from __future__ import annotations\ndef f(x: (lambda p: p)) -> None:\n    return x\n", ALL,
     "p@Module:top x@Function:f", "", "p=unresolved! x=local"},
    // Same-line scopes are taken in the order the table's builder opened them.
    {"dict comprehension: value before key", "d = {(lambda a: a): (lambda b: b) for k in items}\n", ALL, "", "",
     "items=unresolved b=local a=local"},
    {"parameter annotations: star parameters before keyword-only ones",
     "def f(*a: (lambda p: p), k: (lambda q: q), **kw: (lambda r: r)): pass\n", ALL, "", "",
     "p=local! r=local! q=local!"},
    {"annotated assignment: target before annotation", "x[(lambda p: p)]: (lambda q: q) = 1\n", ALL, "", "",
     "x=unresolved p=local q=local!"},
    {"comprehension target before element", "[(lambda q: q) for a[(lambda p: p)] in b]\n", ALL, "", "",
     "b=unresolved a=unresolved p=local q=local"},
    {"lambda defaults belong around the lambda", "g = lambda a=(lambda: b): a\n", ALL,
     "b@Function:lambda a@Function:lambda", "b@lambda<top a@lambda<top", ""},
    {"decorated methods and nested classes",
     "class A:\n    @staticmethod\n    def m():\n        class B:\n            def n(self):\n                return self\n",
     ALL, "staticmethod@Class:A self@Function:n", "staticmethod@A<top self@n<B<m<A<top", ""},
};

class Correlation : public ::testing::TestWithParam<CorrelationCase> {};

TEST_P(Correlation, ReadsBelongToTheirScopes) {
  const CorrelationCase& c = GetParam();
  for (unsigned minor : c.minors) {
    const test::Analysed a = test::analyse(c.source, minor, true);
    ASSERT_EQ(a.error, "") << c.label << " 3." << minor;
    ASSERT_TRUE(a.correlated) << c.label << " 3." << minor << ": failed at " << a.failure->name << " "
                              << a.failure->line;
    if (*c.scopes) {
      EXPECT_EQ(test::joined(a.read_scopes), c.scopes) << c.label << " 3." << minor;
    }
    if (*c.chains) {
      EXPECT_EQ(test::joined(a.read_chains), c.chains) << c.label << " 3." << minor;
    }
    if (*c.uses) {
      EXPECT_EQ(test::uses_text(*a.report), c.uses) << c.label << " 3." << minor;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lexical, Correlation, ::testing::ValuesIn(CORRELATION_CASES), [](const auto& info) {
  std::string s = info.param.label;
  for (char& ch : s) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return s;
});

// From 3.13 on the table dates the scope of a bound or default by the
// expression's own line; one written below its type parameter is not found,
// and the analysis reports nothing for the module in either mode.
TEST(CorrelationFailure, BoundBelowItsTypeParameter) {
  struct Case {
    const char* source;
    unsigned first_minor;
  };
  for (const Case& c : {Case{"print(x)\ndef f[T: (\n    int)](): pass\nprint(y)\n", 12},
                        Case{"print(x)\ndef f[T = (\n    int)](): pass\nprint(y)\n", 13},
                        Case{"print(x)\nclass C[*Ts = (\n    int)]: pass\nprint(y)\n", 13}}) {
    for (unsigned minor = c.first_minor; minor <= 14; ++minor) {
      const test::Analysed a = test::analyse(c.source, minor, true);
      ASSERT_EQ(a.error, "") << c.source;
      if (minor == 12) {
        EXPECT_TRUE(a.correlated) << c.source;
        EXPECT_EQ(a.report->uses.size(), 5u) << c.source;
        continue;
      }
      EXPECT_FALSE(a.correlated) << c.source << " 3." << minor;
      ASSERT_TRUE(a.failure.has_value());
      EXPECT_TRUE(a.failure->late_type_param_expression);
      // Only the reads before the failure were recorded.
      EXPECT_EQ(test::joined(a.read_scopes), "print@Module:top x@Module:top");
      EXPECT_TRUE(a.report->uses.empty());
      EXPECT_TRUE(a.report->imports.empty());
    }
  }
}

// A table built from another tree: the first construct without a scope fails
// the walk, which records nothing after it.
TEST(CorrelationFailure, TableOfAnotherTree) {
  auto run = [] {
    GRAMMAR_MINOR_VERSION.store(12);
    auto tree = parse_module_body("import os\nx\ndef f():\n    y\nz\n");
    auto other = parse_module_body("import os\nx\ndef g():\n    y\nz\n");
    ASSERT_TRUE(tree && other);
    auto table = build_symbol_table(other->body, false, GrammarTier::Py312);
    ASSERT_TRUE(table && analyze_symbol_table(*table, GrammarTier::Py312));
    const LexicalWalker w = correlate_scopes(tree->body, *table);
    EXPECT_TRUE(w.failed);
    ASSERT_TRUE(w.failure.has_value());
    EXPECT_EQ(w.failure->name, "f");
    EXPECT_EQ(w.failure->line, 3u);
    EXPECT_FALSE(w.failure->late_type_param_expression);
    ASSERT_EQ(w.loads.size(), 1u);
    EXPECT_EQ(w.loads[0].name, "x");
    const std::string text = "import os\nx\ndef f():\n    y\nz\n";
    const SourceFile source = SourceFile::index_lines(text);
    for (bool resolve_only : {false, true}) {
      const LexicalReport r = analyze_lexical_bindings(tree->body, source, {}, *table, resolve_only);
      EXPECT_TRUE(r.uses.empty());
      EXPECT_TRUE(r.imports.empty());
    }
  };
  ASSERT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, run).has_value());
}

// Each table scope is matched at most once: a second walk of the same tree
// with the same walker finds nothing left.
TEST(CorrelationFailure, ScopesAreMatchedOnce) {
  auto run = [] {
    GRAMMAR_MINOR_VERSION.store(12);
    auto tree = parse_module_body("f = lambda: 1\n");
    ASSERT_TRUE(tree.has_value());
    auto table = build_symbol_table(tree->body, false, GrammarTier::Py312);
    ASSERT_TRUE(table && analyze_symbol_table(*table, GrammarTier::Py312));
    LexicalWalker w = correlate_scopes(tree->body, *table);
    EXPECT_FALSE(w.failed);
    EXPECT_FALSE(w.find_child_scope("lambda", 1, false).has_value());
    lexical_walk_statement(w, *tree->body[0]);
    EXPECT_TRUE(w.failed);
  };
  ASSERT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, run).has_value());
}

TEST(ScopeBindsName, BoundSymbolsAndChildScopes) {
  auto run = [] {
    GRAMMAR_MINOR_VERSION.store(12);
    auto tree = parse_module_body("import os\ndef f(p): pass\nx = 1\nprint(y)\nlambda: 0\nglobal g\n");
    ASSERT_TRUE(tree.has_value());
    auto table = build_symbol_table(tree->body, false, GrammarTier::Py312);
    ASSERT_TRUE(table && analyze_symbol_table(*table, GrammarTier::Py312));
    for (const char* name : {"os", "f", "x", "lambda"}) EXPECT_TRUE(scope_binds_name(*table, 0, name)) << name;
    for (const char* name : {"y", "print", "g", "p", "missing"}) EXPECT_FALSE(scope_binds_name(*table, 0, name)) << name;
    EXPECT_TRUE(scope_binds_name(*table, 1, "p"));
  };
  ASSERT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, run).has_value());
}

}  // namespace
}  // namespace qm
