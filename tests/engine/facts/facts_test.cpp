// The facts of the check road: definitions, module constants, type-alias names
// and the binding model.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/facts/bindings.hpp"
#include "engine/facts/definitions.hpp"
#include "engine/source/source_file.hpp"
#include "parser/grammar/parse.hpp"
#include "support/grammar_version.hpp"

namespace qm {
namespace {

// Parses a whole module body; a failed parse records a test failure that names the source and
// returns an empty Module, so the caller goes on with no statements instead of stopping.
Module parse(std::string_view source) {
  auto parsed = parse_module_body(source);
  EXPECT_TRUE(parsed.has_value()) << source;
  return parsed ? std::move(*parsed) : Module{};
}

// Keeps only the keys that collect_module_constants returns and sorts them, so the expected tables
// can list names alphabetically whatever order the collector uses.
std::vector<std::string> constant_names(std::string_view source) {
  Module m = parse(source);
  std::vector<std::string> names;
  for (const auto& [name, stmt] : collect_module_constants(m.body)) names.push_back(name);
  std::ranges::sort(names);
  return names;
}

// Copies the TypeAliasNames set into a vector and sorts it, for the same order-free comparison as
// constant_names.
std::vector<std::string> alias_names(std::string_view source) {
  Module m = parse(source);
  const TypeAliasNames set = collect_type_alias_names(m.body);
  std::vector<std::string> names(set.begin(), set.end());
  std::ranges::sort(names);
  return names;
}

using Names = std::vector<std::string>;

// A name stays a constant only when the module assigns it once, at top level, to a literal-like
// value. The cases drop it for augmented assignment, a second assignment, a global in a nested def
// or class, a walrus at module level or in a comprehension, and for, with, import, def or type
// targets. The cases also drop it for an assignment under if, unpacking, and values such as `...`,
// `-True` or `not 0`. A comprehension's own k, a walrus inside a lambda, except-as, a match
// capture and a local in another def leave it standing. Dunder names and `_` are dropped, but
// `____` is kept.
TEST(ModuleConstants, Table) {
  const std::pair<std::string_view, Names> cases[] = {
      {"MAX = 10\n", {"MAX"}},
      {"MAX = 10\nMAX += 1\n", {}},
      {"MAX = 10\ndef f():\n    def g():\n        global MAX\n", {}},
      {"MAX = 10\nclass C:\n    global MAX\n", {}},
      {"MAX = 10\nMAX = 11\n", {}},
      {"X: int\nX = 5\n", {}},
      {"X: int = 5\n", {"X"}},
      {"if DEBUG:\n    LEVEL = 1\n", {}},
      {"A, B = 1, 2\nT = (1, -2.5, (True, None))\nE = ...\nN = -1\nP = -True\nQ = not 0\nR = ()\nS = +1j\n",
       {"N", "R", "S", "T"}},
      {"__x__ = 1\n_ = 1\n____ = 1\n", {"____"}},
      {"K = 1\n(K := 3)\n", {}},
      {"k = 1\n[k for k in range(3)]\n", {"k"}},
      {"j = 1\n[(j := k) for k in range(3)]\n", {}},
      {"j = 1\n[[(j := k) for k in range(3)] for z in w]\n", {}},
      {"j = 1\nf = lambda: (j := 2)\n", {"j"}},
      {"ERR = 1\ntry: pass\nexcept ValueError as ERR: pass\n", {"ERR"}},
      {"POINT = 1\nmatch p:\n    case POINT: pass\n    case [*REST] | {**REST}: pass\n", {"POINT"}},
      {"FH = 1\nwith open(f) as FH: pass\n", {}},
      {"I = 1\nfor I in x: pass\n", {}},
      {"I = 1\nfor x in y:\n    pass\nelse:\n    I = 2\n", {}},
      {"os = 1\nimport os.path\n", {}},
      {"np = 1\nimport numpy as np\n", {}},
      {"f = 1\ndef f(): pass\n", {}},
      {"g = 1\ndef h():\n    g = 2\n", {"g"}},
      {"s = b'x'\nu = 'y'\nn = None\n", {"n", "s", "u"}},
      {"type V = int\nV = 1\n", {}},
      {"X = 1\nmatch p:\n    case {X.y: 1}: pass\n", {"X"}},
  };
  // Streaming the source into the failure message shows which table row broke, since all rows
  // share one test.
  for (const auto& [source, expected] : cases) EXPECT_EQ(constant_names(source), expected) << source;
}

// Recognised aliases, as the cases show: a capitalised, not all-caps name set to a type-like
// expression (a name, a dotted path, a subscript of types or a `|` union of them), an annotation
// of TypeAlias or typing.TypeAlias that has a value, or a type statement. None alone, calls,
// literals in unions and numeric subscripts are rejected, and so are nested or chained assignments
// and `t.TypeAlias`.
TEST(TypeAliasNames, Table) {
  const std::pair<std::string_view, Names> cases[] = {
      {"UserId = int\nPair = tuple[int, int]\nOpt = int | None\nRef = a.b.C\n",
       {"Opt", "Pair", "Ref", "UserId"}},
      {"MAX = int\nuserId = int\nAlias = None\nBad = int | 3\nCall = f()\nSub = a[0][1]\n", {}},
      {"Alias: TypeAlias = int\nOther: typing.TypeAlias = str\nBare: TypeAlias\nNo: t.TypeAlias = int\n",
       {"Alias", "Other"}},
      {"type Vec = list[float]\n", {"Vec"}},
      {"if X:\n    Inner = int\n", {}},
      {"U = V = int\n", {}},
      {"Many = int | str | None\nAttr = a.b[c] | d\n", {"Attr", "Many"}},
  };
  for (const auto& [source, expected] : cases) EXPECT_EQ(alias_names(source), expected) << source;
}

// The functions come out in pre-order, each body searched before the next statement. in_class
// holds only when the def sits directly in a class body: m and p get "+", while o, which is under
// an if inside C, and n, which is nested in a method, get "-". Defs under try, except and match
// cases are found too.
TEST(Definitions, PreOrderAndInClass) {
  Module m = parse(
      "def a():\n    def b(): pass\nclass C:\n    def m(self):\n        def n(): pass\n    if X:\n        "
      "def "
      "o(self): pass\n    class D:\n        async def p(self): pass\ntry:\n    pass\nexcept E:\n    def q(): "
      "pass\n"
      "match x:\n    case 1:\n        def r(): pass\n");
  std::vector<FunctionFact> functions;
  std::vector<ClassFact> classes;
  collect_definitions(m.body, false, functions, classes);
  std::vector<std::string> seen;
  for (const FunctionFact& f : functions) seen.push_back(std::string(f.name()) + (f.in_class ? "+" : "-"));
  EXPECT_EQ(seen, (std::vector<std::string>{"a-", "b-", "m+", "n-", "o-", "p+", "q-", "r-"}));
  // Only C and D are classes, and D comes second because it is nested inside C.
  ASSERT_EQ(classes.size(), 2u);
  EXPECT_EQ(classes[1].def().name, "D");
  // m.body[1] is class C, so a FunctionFact wrapped around a class statement throws
  // InternalFailure when its name is asked for.
  EXPECT_THROW((FunctionFact{m.body[1], false}.name()), InternalFailure);
}

// Indexes by the enumerator's integer value, so the array order must match the declaration order
// of BindingKind; scope_text relies on the same rule for BindingScopeKind.
std::string kind_text(BindingKind k) {
  constexpr const char* NAMES[] = {"Function", "Class", "Parameter", "Variable", "Import", "ExceptionName"};
  return NAMES[static_cast<int>(k)];
}
std::string scope_text(BindingScopeKind k) {
  constexpr const char* NAMES[] = {"Module", "Class", "Function", "Lambda", "Comprehension"};
  return NAMES[static_cast<int>(k)];
}

// "name@line:column kind/scope[/detail][=value kind]"
std::vector<std::string> bindings_of(std::string_view source) {
  Module m = parse(source);
  // Line and column come from this line index and are 1-based. In "é = 1; à = 2" the à is at
  // column 8: seven characters precede it but eight bytes do, so columns count characters, not
  // bytes.
  const SourceFile file = SourceFile::index_lines(source);
  std::vector<std::string> out;
  for (const Binding& b : collect_bindings(file, m.body)) {
    std::string s = std::string(b.name) + "@" + std::to_string(b.line) + ":" + std::to_string(b.column) +
                    " " + kind_text(b.kind) + "/" + scope_text(b.scope_kind);
    if (!b.detail.empty()) s += "/" + std::string(b.detail);
    // The "=Kind" suffix appears only when the binding carries a value expression; annotations
    // without a value, loop targets and unpacked names have none.
    if (b.value) s += "=" + std::string(kind_name(b.value->kind));
    out.push_back(s);
  }
  return out;
}

// Only the first binding of a name in a scope is listed, so "x = 2" and "f = 3" add nothing. Names
// declared global in a function, or nonlocal, get no entry there, while a class body's x still
// does. A walrus in a comprehension binds in the enclosing function, and a walrus in a default
// value binds in the module. Import detail is the bound module or imported name, and a star import
// adds nothing. An except name is placed at its except line, column 1, and match captures and
// attribute targets add nothing.
TEST(Bindings, Table) {
  const std::pair<std::string_view, Names> cases[] = {
      {"x = 1\nx = 2\n", {"x@1:1 Variable/Module=Constant"}},
      {"def f(): pass\n\n\n\nf = 3\n", {"f@1:5 Function/Module"}},
      {"def g():\n    global x\n    x = 1\n", {"g@1:5 Function/Module"}},
      {"class K:\n    global x\n    x = 1\n", {"K@1:7 Class/Module", "x@3:5 Variable/Class=Constant"}},
      {"for i in range(3): pass\n", {"i@1:5 Variable/Module"}},
      {"def f(data):\n    [y := n for n in data]\n",
       {"f@1:5 Function/Module", "data@1:7 Parameter/Function", "y@2:6 Variable/Function=Name",
        "n@2:17 Variable/Comprehension"}},
      {"import os.path\nimport numpy as np\nfrom pkg.mod import thing as t\nfrom m import *\n",
       {"os@1:8 Import/Module/os", "np@2:8 Import/Module/numpy", "t@3:21 Import/Module/thing"}},
      {"try: pass\nexcept ValueError as err: pass\n", {"err@2:1 ExceptionName/Module"}},
      {"match p:\n    case Point(x=a): pass\n", {}},
      {"a, b = pair\nc = d = 0\nself.x = 1\n",
       {"a@1:1 Variable/Module", "b@1:4 Variable/Module", "c@2:1 Variable/Module", "d@2:5 Variable/Module"}},
      {"type Vector = list[float]\n", {"Vector@1:6 Variable/Module"}},
      {"lambda k: k\n", {"k@1:8 Parameter/Lambda"}},
      {"def h(a=(z := 1)): pass\n",
       {"h@1:5 Function/Module", "a@1:7 Parameter/Function", "z@1:10 Variable/Module=Constant"}},
      {"x = (x := 5)\n", {"x@1:1 Variable/Module=NamedExpr"}},
      {"\xC3\xA9 = 1; \xC3\xA0 = 2\n",
       {"\xC3\xA9@1:1 Variable/Module=Constant", "\xC3\xA0@1:8 Variable/Module=Constant"}},
      {"def f(a, /, b, *c, d, **e): pass\n",
       {"f@1:5 Function/Module", "a@1:7 Parameter/Function", "b@1:13 Parameter/Function",
        "c@1:17 Parameter/Function", "d@1:20 Parameter/Function", "e@1:25 Parameter/Function"}},
      {"x: int\ny: int = 1\n", {"x@1:1 Variable/Module", "y@2:1 Variable/Module=Constant"}},
      {"def f():\n    nonlocal q\n    q = 1\n    def g():\n        q = 2\n",
       {"f@1:5 Function/Module", "g@4:9 Function/Function", "q@5:9 Variable/Function=Constant"}},
      {"[v for v in a for w in v]\n", {"v@1:8 Variable/Comprehension", "w@1:19 Variable/Comprehension"}},
      {"with a as (b, c): pass\nk += 1\n",
       {"b@1:12 Variable/Module", "c@1:15 Variable/Module", "k@2:1 Variable/Module"}},
  };
  for (const auto& [source, expected] : cases) EXPECT_EQ(bindings_of(source), expected) << source;
}

}  // namespace
}  // namespace qm
