// What the builder and the analysis leave in the table beyond what Python's
// _symtable shows (the conformance tests compare that part with the
// interpreters): creation order, unlinked annotation scopes, directives,
// descriptions, inlining marks, generator and coroutine flags.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_table.hpp"

namespace {

using qm::ScopeKind;
using qm::SymbolFlags;

// Gives each scope's name in the order of the table's scopes vector, so a test can compare the
// whole sequence in one assertion.
std::vector<std::string> scope_names(const qm::SymbolTable& t) {
  std::vector<std::string> out;
  for (const auto& s : t.scopes) out.emplace_back(s.name.as_str());
  return out;
}

// Passing false runs only the builder, so the flags compared here are the builder's own, before
// analysis resolves any scope.
TEST(Builder, CreationOrderOfTheWorkedExample) {
  const char* src = "import os\ndef f(a):\n    return [x for x in a]\n";
  auto t12 = qm_test::build_table(src, 12, false);
  ASSERT_TRUE(t12.table);
  // At 3.12 the source opens exactly three scopes, and they appear in the order the source opens
  // them.
  EXPECT_EQ(scope_names(*t12.table), (std::vector<std::string>{"top", "f", "listcomp"}));
  const auto& comp = t12.table->scopes[2];
  EXPECT_EQ(comp.comprehension, qm::ComprehensionKind::List);
  // The comprehension's first symbol is its hidden ".0" parameter; flags is indexed in step with
  // names, so flags[0] is that parameter's entry.
  EXPECT_EQ(comp.names[0], ".0");
  EXPECT_EQ(comp.flags[0], SymbolFlags::DefParam);
  EXPECT_EQ(comp.flags[1], 0x212u);
  EXPECT_EQ(t12.table->scopes[1].flags[0], 0x14u);

  auto t14 = qm_test::build_table(src, 14, false);
  ASSERT_TRUE(t14.table);
  // At 3.14 an "__annotate__" scope is created between top and f, which moves f to index 2 and the
  // comprehension to 3.
  EXPECT_EQ(scope_names(*t14.table), (std::vector<std::string>{"top", "__annotate__", "f", "listcomp"}));
  // Both the annotation scope and f are children of the module, listed in creation order.
  EXPECT_EQ(t14.table->scopes[0].children, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(t14.table->scopes[1].symbol_flags(".format"), 0x14u);
}

// With the future import on, the annotation scopes still exist in the table but no scope lists
// them as children, and analysis leaves their symbols unresolved.
TEST(Builder, AnnotationScopesUnderTheFutureImportAreUnlinked) {
  const char* src = "from __future__ import annotations\nx: int\ndef f(a: A) -> R: pass\n";
  for (unsigned minor : {12u, 13u, 14u}) {
    auto r = qm_test::build_table(src, minor);
    ASSERT_TRUE(r.table) << minor;
    std::size_t annotation_scopes = 0;
    for (std::size_t i = 0; i < r.table->scopes.size(); ++i) {
      if (r.table->scopes[i].kind != ScopeKind::Annotation) continue;
      ++annotation_scopes;
      for (const auto& s : r.table->scopes) {
        // Every children list of every scope is searched, so an annotation scope referenced from
        // anywhere fails the test.
        for (auto c : s.children) EXPECT_NE(c, i) << minor;
      }
      // Not analysed: no resolved scope.
      for (auto f : r.table->scopes[i].flags) EXPECT_EQ(qm::resolved_scope(f), qm::ResolvedScope::None);
    }
    // The same source yields two annotation scopes at 3.14 and three at 3.12 and 3.13.
    EXPECT_EQ(annotation_scopes, minor == 14 ? 2u : 3u) << minor;
  }
}

// At 3.14 both class-level annotations land in the single scope the class points to through
// annotation_scope, and that scope can see the class's names.
TEST(Builder, VariableAnnotationsShareOneScopeAt314) {
  auto r = qm_test::build_table("class C:\n    x: int\n    y: str\n", 14);
  ASSERT_TRUE(r.table);
  const auto& cls = r.table->scopes[1];
  ASSERT_TRUE(cls.annotation_scope);
  const auto& ann = r.table->scopes[*cls.annotation_scope];
  EXPECT_EQ(ann.name, "__annotate__");
  EXPECT_TRUE(ann.can_see_class_scope);
  EXPECT_NE(ann.lookup("int"), std::nullopt);
  EXPECT_NE(ann.lookup("str"), std::nullopt);
  // The class keeps exactly one child scope, so the two annotations did not create a scope each.
  EXPECT_EQ(cls.children.size(), 1u);
}

// At 3.14 f sits at index 2, as in the worked example; the annotation of a local in a function
// body is not walked, so T appears in no scope.
TEST(Builder, FunctionBodyAnnotationsAreNotRecorded) {
  auto r = qm_test::build_table("def f():\n    x: T = 1\n", 14);
  ASSERT_TRUE(r.table);
  const auto& f = r.table->scopes[2];
  // Only the low twelve bits of x's flags are compared, so higher bits cannot change the outcome.
  EXPECT_EQ(f.symbol_flags("x") & 0xFFF, 0x102u);
  ASSERT_TRUE(f.annotation_scope);
  const auto& ann = r.table->scopes[*f.annotation_scope];
  // f still has an annotation scope, but it holds only one name, and the loop below confirms T was
  // never recorded.
  EXPECT_EQ(ann.names.size(), 1u);
  for (const auto& s : r.table->scopes) EXPECT_EQ(s.lookup("T"), std::nullopt);
}

TEST(Builder, DirectivesOfDeclarationsAndAssignmentExpressions) {
  // Only the builder runs, so the directives and the raw flags are checked before analysis can
  // change them.
  auto r = qm_test::build_table("def f():\n    global g, g\n    return [(y := 1) for x in a]\n", 12, false);
  ASSERT_TRUE(r.table);
  const auto& f = r.table->scopes[1];
  // Repeating "global g" records two directives, one per occurrence, not one per distinct name.
  ASSERT_EQ(f.directives.size(), 2u);
  EXPECT_EQ(f.directives[0].name, "g");
  EXPECT_EQ(f.directives[0].loc.line, 2u);
  // A global declaration inside f marks g as DefGlobal in the module scope.
  EXPECT_EQ(r.table->scopes[0].symbol_flags("g"), SymbolFlags::DefGlobal);
  const auto& comp = r.table->scopes[2];
  ASSERT_EQ(comp.directives.size(), 1u);
  // The walrus directive's column is a 0-based byte offset: in "    return [(y", index 11 is '[',
  // 12 is '(' and 13 is 'y'.
  EXPECT_EQ(comp.directives[0].loc.col, 13u);
  // Inside the comprehension y is both local and nonlocal, and the binding is also made local in
  // the enclosing function f.
  EXPECT_EQ(comp.symbol_flags("y"), SymbolFlags::DefNonlocal | SymbolFlags::DefLocal);
  EXPECT_EQ(f.symbol_flags("y"), SymbolFlags::DefLocal);
}

TEST(Builder, TypeVarBoundDescriptionsAndLines) {
  const char* src = "def f[T: (int,\n        str), U: int = \n  bool, *Ts = x, **P = y](): pass\n";
  auto r13 = qm_test::build_table(src, 13, false);
  ASSERT_TRUE(r13.table);
  std::vector<std::pair<std::string, std::uint32_t>> got;
  for (const auto& s : r13.table->scopes) {
    // Every TypeVarBound scope in this source carries a description, so dereferencing it is valid
    // here.
    if (s.kind == ScopeKind::TypeVarBound) got.emplace_back(*s.description, s.line);
  }
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::uint32_t>>{{"a TypeVar constraint", 1},
                                                                     {"a TypeVar bound", 2},
                                                                     {"a TypeVar default", 3},
                                                                     {"a TypeVarTuple default", 3},
                                                                     {"a ParamSpec default", 3}}));
  auto r12 = qm_test::build_table("def f[T: (int,\n  str)](): pass\n", 12, false);
  ASSERT_TRUE(r12.table);
  EXPECT_EQ(r12.table->scopes[2].line, 1u);
  EXPECT_EQ(r12.table->scopes[0].children.size(), 1u);
  EXPECT_EQ(r12.table->scopes[1].names[0], ".defaults");
}

// A full analysis run: the list comprehension is inlined into f, so f's children list only the
// lambda at index 3, while the comprehension entry remains in the scopes vector.
TEST(Analysis, InlinedComprehensionsLeaveTheChildrenLists) {
  auto r = qm_test::build_table("def f():\n    return [lambda: y for y in z]\n", 12);
  ASSERT_TRUE(r.table);
  const auto& t = *r.table;
  ASSERT_EQ(scope_names(t), (std::vector<std::string>{"top", "f", "listcomp", "lambda"}));
  EXPECT_TRUE(t.scopes[2].comp_inlined);
  EXPECT_EQ(t.scopes[1].children, (std::vector<std::uint64_t>{3}));
  // The lambda captures the loop variable y, so after inlining y resolves as a cell in f.
  EXPECT_EQ(qm::resolved_scope(t.scopes[1].symbol_flags("y")), qm::ResolvedScope::Cell);
  // A cell of the comprehension stays marked in the scope it was inlined into.
  EXPECT_EQ(t.scopes[1].symbol_flags("y") & SymbolFlags::DefCompCell, SymbolFlags::DefCompCell);
  // A generator expression is not inlined and is flagged as a generator.
  auto g = qm_test::build_table("def f():\n    return (y for y in z)\n", 12);
  ASSERT_TRUE(g.table);
  EXPECT_FALSE(g.table->scopes[2].comp_inlined);
  EXPECT_TRUE(g.table->scopes[2].generator);
}

TEST(Builder, CoroutineFlags) {
  // Inside async def, both the awaiting list comprehension (index 2) and the awaiting generator
  // expression (index 3) are flagged as coroutines, as f itself is.
  auto r = qm_test::build_table("async def f():\n    [await x for y in z]\n    (await x for y in z)\n", 12);
  ASSERT_TRUE(r.table);
  const auto& t = *r.table;
  EXPECT_TRUE(t.scopes[1].coroutine);
  EXPECT_TRUE(t.scopes[2].coroutine);
  EXPECT_TRUE(t.scopes[3].coroutine);
  // In a plain def, a generator expression that awaits is flagged as a coroutine on its own, while
  // f is not.
  auto d = qm_test::build_table("def f():\n    (await x for y in z)\n", 12);
  ASSERT_TRUE(d.table);
  EXPECT_FALSE(d.table->scopes[1].coroutine);
  EXPECT_TRUE(d.table->scopes[2].coroutine);
}

// Refusals with their positions (line, byte column + 1), at the tiers given.
TEST(Refusals, MessagesAndPositions) {
  // The column field is the byte offset plus one; for example, in "def f(a, a)" the second a is at
  // byte 9, so the expected column is 10.
  struct Case {
    const char* src;
    std::vector<unsigned> minors;
    const char* message;
    std::uint32_t line, column;
  } cases[] = {
      {"nonlocal x\n", {12, 13, 14}, "nonlocal declaration not allowed at module level", 1, 1},
      {"def f():\n    global x\n    nonlocal x\n", {12, 13, 14}, "name 'x' is nonlocal and global", 2, 5},
      {"class C:\n    nonlocal x\n", {12, 13, 14}, "no binding for nonlocal 'x' found", 2, 5},
      {"def f():\n    def g():\n        nonlocal y\n    nonlocal x\n", {12, 13, 14},
       "no binding for nonlocal 'x' found", 4, 5},
      {"def f[T]():\n    nonlocal T\n", {12, 13, 14}, "nonlocal binding not allowed for type parameter 'T'", 2, 5},
      {"def f(a, a): pass\n", {12, 13, 14}, "duplicate argument 'a' in function definition", 1, 10},
      {"def f():\n    x = 1\n    global x\n", {12}, "name 'x' is assigned to before global declaration", 3, 5},
      {"def f(x):\n    nonlocal x\n", {13}, "name 'x' is parameter and nonlocal", 2, 5},
      {"  \n[(x := 1) for x in a]\n", {14}, "assignment expression cannot rebind comprehension iteration variable 'x'", 2,
       3},
      {"[i for i in (j := a)]\n", {12}, "assignment expression cannot be used in a comprehension iterable expression",
       1, 14},
      {"def f():\n    from os import *\n", {12}, "import * only allowed at module level", 2, 20},
      {"def f[T: (yield)](): pass\n", {12}, "yield expression cannot be used within a TypeVar bound", 1, 11},
      {"def f[T: ((yield), x)](): pass\n", {13, 14}, "yield expression cannot be used within a TypeVar constraint",
       1, 12},
      {"from __future__ import braces\n", {12}, "not a chance", 1, 1},
      {"'''d'''\nfrom __future__ import spam\n", {13}, "future feature spam is not defined", 2, 1},
      {"await x\n", {14}, "'await' outside function", 1, 1},
      {"def f():\n    async with a: pass\n", {14}, "'async with' outside async function", 2, 5},
      {"import os\nfrom __future__ import annotations\n", {14},
       "from __future__ imports must occur at the beginning of the file", 2, 1},
      // From 3.14 on the table refuses __debug__ where it binds it, in its own
      // walk order: also inside annotations it never evaluates.
      {"__debug__ = 1\ndef f(a, a): pass\n", {14}, "cannot assign to __debug__", 1, 1},
      {"def f():\n    x: lambda __debug__: 1\n", {14}, "cannot assign to __debug__", 2, 15},
      {"del x.__debug__\n", {14}, "cannot delete __debug__", 1, 5},
      {"f(x=(await y), __debug__=1)\n", {14}, "cannot assign to __debug__", 1, 16},
      {"match x:\n    case C(y=__debug__, __debug__=1): pass\n", {14}, "cannot assign to __debug__", 2, 35},
      {"class C:\n    type A = lambda: 1\n", {12}, "Cannot use lambda in annotation scope within class scope", 2, 14},
      {"class C:\n    x: [(y := 1) for z in w]\n", {14},
       "assignment expression within a comprehension cannot be used in a class body", 2, 10},
  };
  // Each case is run at every listed tier; it must parse, so the refusal comes from the
  // future-import check, the builder or the analysis, and both message and position must match
  // exactly.
  for (const Case& c : cases) {
    for (unsigned minor : c.minors) {
      auto r = qm_test::build_table(c.src, minor);
      ASSERT_TRUE(r.parsed) << c.src;
      ASSERT_TRUE(r.error) << c.src << " at 3." << minor;
      EXPECT_EQ(r.error->message, c.message) << c.src;
      EXPECT_EQ(r.error->line, c.line) << c.src;
      EXPECT_EQ(r.error->column, c.column) << c.src;
    }
  }
}

// From 3.13 on a comprehension in an annotation scope that sees a class keeps
// its scope (3.12 refuses it); elsewhere comprehensions are inlined.
TEST(Analysis, ComprehensionsOfClassAnnotationScopesAreNotInlined) {
  // parent names the one scope expected to list the comprehension among its children.
  struct Case {
    const char* src;
    unsigned minor;
    const char* parent;  // the scope whose child the comprehension stays
  } cases[] = {
      {"class C:\n    type A = [x for x in y]\n", 13, "A"},
      {"class C:\n    type A = [x for x in y]\n", 14, "A"},
      {"class C:\n    x: [y for y in z]\n", 14, "__annotate__"},
      {"class C:\n    def f[T](self, x: [y for y in T]): pass\n", 13, "f"},
  };
  for (const Case& c : cases) {
    auto r = qm_test::build_table(c.src, c.minor);
    ASSERT_TRUE(r.table) << c.src << (r.error ? r.error->message : "");
    const auto& t = *r.table;
    std::size_t comprehensions = 0;
    for (std::size_t i = 0; i < t.scopes.size(); ++i) {
      // Only list comprehensions are counted; each one must stay a scope of its own with exactly
      // one parent, and that parent must see the class scope.
      if (t.scopes[i].comprehension != qm::ComprehensionKind::List) continue;
      ++comprehensions;
      EXPECT_FALSE(t.scopes[i].comp_inlined) << c.src;
      std::size_t parents = 0;
      for (const auto& s : t.scopes) {
        for (auto child : s.children) {
          if (child != i) continue;
          ++parents;
          EXPECT_EQ(s.name, c.parent) << c.src;
          EXPECT_TRUE(s.can_see_class_scope) << c.src;
        }
      }
      EXPECT_EQ(parents, 1u) << c.src;
    }
    // Each source contains exactly one list comprehension, so a missing or extra scope fails here.
    EXPECT_EQ(comprehensions, 1u) << c.src;
  }
  // The same alias inside a function, where no class is visible, is inlined; the comprehension is
  // the last scope created, so it is scopes.back().
  auto inlined = qm_test::build_table("def f():\n    type A = [x for x in y]\n", 13);
  ASSERT_TRUE(inlined.table);
  EXPECT_TRUE(inlined.table->scopes.back().comp_inlined);
}

// The minor field defaults to 12 for cases that give only three values.
TEST(FutureImports, LeadingBlock) {
  struct Case {
    const char* src;
    std::uint32_t line;  // the future line
    bool annotations;
    unsigned minor = 12;
  } cases[] = {
      {"", 0, false},
      {"'''doc'''\nfrom __future__ import annotations\n", 2, true},
      {"from .__future__ import annotations\n", 1, true},
      // From 3.13 on a relative __future__ is a plain module.
      {"from .__future__ import annotations\n", 0, false, 13},
      {"from .__future__ import annotations\nfrom __future__ import division\n", 0, false, 14},
      {"from __future__ import division\nfrom __future__ import annotations\n", 2, true},
      {"import os\nfrom __future__ import annotations\n", 0, false},
      {"b'doc'\nfrom __future__ import annotations\n", 0, false},
  };
  for (const Case& c : cases) {
    // These cases call the parser directly, not through build_table, so the grammar tier must be
    // stored here before parsing.
    qm::GRAMMAR_MINOR_VERSION.store(c.minor);
    auto module = qm::parse_module_body(c.src);
    ASSERT_TRUE(module) << c.src;
    // check_future_imports returns the line of the future-import block, or 0 when none counts; the
    // empty source gives 0 with no annotations.
    auto line = qm::check_future_imports(module->body);
    ASSERT_TRUE(line) << c.src;
    EXPECT_EQ(*line, c.line) << c.src;
    EXPECT_EQ(qm::has_future_annotations(module->body), c.annotations) << c.src;
  }
}

}  // namespace
