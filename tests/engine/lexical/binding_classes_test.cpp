// The binding class of every read, per kind of binding it reaches, and the
// reads inside annotations (suppressed), over every tier's syntax.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "lexical_support.hpp"

namespace qm {
namespace {

// One table-driven case: a source text, the minors it runs under, and the exact uses_text string
// its report must produce.
struct ReadCase {
  const char* label;
  const char* source;
  // The comparison is an exact string match, so order, spacing and the trailing "!" all count;
  // e.g. "def f(x: UndefinedType) -> Other: ..." must give "UndefinedType=unresolved!
  // Other=unresolved!".
  const char* uses;  // uses_text of the report: "name=class" in walk order, "!" when suppressed
  // The Python 3 minor versions the case is analysed under, defaulting to 12, 13 and 14. Cases
  // whose answer depends on the tier narrow this: PythonFinalizationError reads as unresolved only
  // under {12} and as a builtin under {13, 14}.
  std::vector<unsigned> minors = {12, 13, 14};
  // Passed straight through as the third argument of test::analyse. Only the type-parameter and
  // generic cases set it; every other case runs with false.
  bool resolve_only = false;
};

// GoogleTest calls this overload when it prints a parameter in a failure message. Printing only
// the label keeps the message readable instead of a dump of the struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.label; }

// Expected reads follow the walk order, which is not always source order. In "{k: v for k, v in
// items}" the iterable comes first, then the value, then the key, giving "items v k". A store such
// as "x = 1" or "del x" adds no entry, and repeated reads each appear, as in "line=local
// line=local".
const ReadCase READ_CASES[] = {
    {"unbound name at module level", "print(undefined_name)\n",
     "print=builtin_or_implicit undefined_name=unresolved"},
    {"builtins and module attributes", "print(len, __file__, __builtins__, __path__, __annotations__)\n",
     "print=builtin_or_implicit len=builtin_or_implicit __file__=builtin_or_implicit "
     "__builtins__=builtin_or_implicit __path__=builtin_or_implicit __annotations__=builtin_or_implicit"},
    {"module name read at module level is local", "x = 1\nprint(x)\n", "print=builtin_or_implicit x=local"},
    {"module name read in a function", "x = 1\ndef f():\n    return x\n", "x=module"},
    {"enclosing function's name", "def outer():\n    y = 1\n    def inner():\n        return y\n    return inner\n",
     "y=closure inner=local"},
    {"closure through a class", "def f():\n    y = 1\n    class C:\n        def m(self):\n            return y\n",
     "y=closure"},
    {"method reading a class variable", "class C:\n    a = 1\n    b = a\n    def m(self):\n        return a\n",
     "a=local a=unresolved"},
    {"implicit class cell", "class C:\n    def m(self):\n        return __class__, super()\n",
     "__class__=implicit_class super=builtin_or_implicit"},
    {"implicit class cell in a nested function",
     "class C:\n    def m(self):\n        def g():\n            return __class__\n        return g\n",
     "__class__=implicit_class g=local"},
    {"list comprehension target", "[i for i in range(3)]\n", "range=builtin_or_implicit i=comprehension"},
    {"nested comprehensions", "[[j for j in i] for i in rows]\n", "rows=unresolved i=comprehension j=comprehension"},
    {"dict and set comprehensions", "{k: v for k, v in items}\n{s for s in items}\n",
     "items=unresolved v=comprehension k=comprehension items=unresolved s=comprehension"},
    {"generator expression targets are its locals", "list(x for x in data)\n",
     "list=builtin_or_implicit data=unresolved x=local"},
    {"class comprehension: iterable in the class, element around it",
     "x = 1\nclass C:\n    x = 2\n    other = [1]\n    y = [x for _ in other]\n", "other=local x=local"},
    {"class comprehension in a function", "def f():\n    z = 1\n    class C:\n        y = [z for _ in (1,)]\n",
     "z=local"},
    // The module holds the name only as declared global: the walk's module walrus
    // names make it a module binding.
    {"module walrus from a comprehension", "[(y := i) for i in range(3)]\nprint(y)\n",
     "range=builtin_or_implicit i=comprehension print=builtin_or_implicit y=module"},
    {"walrus in a function comprehension read by a nested function",
     "def f():\n    [(y := i) for i in r]\n    def g():\n        return y\n", "r=unresolved i=comprehension y=closure"},
    {"module walrus read in a function", "if (n := 10) > 5:\n    pass\ndef f():\n    return n\n", "n=module"},
    {"global declared in a function, bound nowhere else", "def f():\n    global g\n    g = 1\n    return g\n",
     "g=unresolved"},
    {"global declared and bound at module level", "g = 0\ndef f():\n    global g\n    g = 1\n    return g\n",
     "g=module"},
    {"nonlocal", "def f():\n    x = 1\n    def g():\n        nonlocal x\n        x += 1\n        return x\n",
     "x=closure"},
    {"parameters, defaults and lambdas", "def f(a=b):\n    return lambda c=a: c + d\n",
     "b=unresolved a=local c=local d=unresolved"},
    {"decorators, bases and keywords", "@deco\nclass C(Base, metaclass=Meta):\n    pass\n",
     "deco=unresolved Base=unresolved Meta=unresolved"},
    {"annotations are suppressed", "def f(x: UndefinedType) -> Other: ...\n",
     "UndefinedType=unresolved! Other=unresolved!"},
    {"annotated assignment", "T = int\nx: T = y\n", "int=builtin_or_implicit T=local! y=unresolved"},
    {"annotation of a local", "def f():\n    v: Missing = 1\n    return v\n", "Missing=unresolved! v=local"},
    // An annotation without a value binds nothing in a class body or at module
    // level: the read looks further out. In a function it makes the name local.
    {"only annotated in a class body: the module's binding", "s = 1\nclass C:\n    s: int\n    t = s\n",
     "int=builtin_or_implicit! s=module"},
    {"only annotated in a class body, read by a default",
     "from m import s\nclass C:\n    s: int\n    def f(self, a=s):\n        return a\n",
     "int=builtin_or_implicit! s=module a=local"},
    {"only annotated in a class body: a builtin", "class C:\n    len: int\n    n = len\n",
     "int=builtin_or_implicit! len=builtin_or_implicit"},
    {"only annotated private name in a class body", "class C:\n    __p: int\n    q = __p\n",
     "int=builtin_or_implicit! __p=unresolved"},
    {"annotated and assigned in a class body", "class C:\n    x: int\n    x = 1\n    y = x\n",
     "int=builtin_or_implicit! x=local"},
    {"annotated, and bound by a loop in a class body", "class C:\n    x: int\n    for x in r:\n        y = x\n",
     "int=builtin_or_implicit! r=unresolved x=local"},
    {"annotated, and named by a def in a class body", "class C:\n    x: int\n    def x(self): ...\n    y = x\n",
     "int=builtin_or_implicit! x=local"},
    {"only annotated at module level", "x: int\nprint(x)\n",
     "int=builtin_or_implicit! print=builtin_or_implicit x=unresolved"},
    {"only annotated at module level, read in a function", "x: int\ndef f():\n    return x\n",
     "int=builtin_or_implicit! x=unresolved"},
    {"a function's annotation makes the name local", "x = 1\ndef f():\n    x: int\n    return x\n",
     "int=builtin_or_implicit! x=local"},
    // The builtins module grows with the interpreter.
    {"a builtin of 3.13 and later, at 3.12", "print(PythonFinalizationError)\n",
     "print=builtin_or_implicit PythonFinalizationError=unresolved", {12}},
    {"a builtin of 3.13 and later", "print(PythonFinalizationError, _IncompleteInputError)\n",
     "print=builtin_or_implicit PythonFinalizationError=builtin_or_implicit "
     "_IncompleteInputError=builtin_or_implicit",
     {13, 14}},
    {"f-string parts and format specs", "x = 1\nprint(f'{x!r:{width}}')\n",
     "print=builtin_or_implicit x=local width=unresolved"},
    {"except handler name", "try:\n    pass\nexcept ValueError as e:\n    print(e)\n",
     "ValueError=builtin_or_implicit print=builtin_or_implicit e=local"},
    {"except star", "try:\n    pass\nexcept* OSError as eg:\n    print(eg)\n",
     "OSError=builtin_or_implicit print=builtin_or_implicit eg=local"},
    {"match captures, guards, values and classes",
     "match p:\n    case [a, *rest] if a:\n        print(rest)\n    case Point(x=0) | {'k': Color.RED}:\n        pass\n",
     "p=unresolved a=local print=builtin_or_implicit rest=local Point=unresolved Color=unresolved"},
    {"del is not a read", "x = 1\ndel x\nprint(x)\n", "print=builtin_or_implicit x=local"},
    {"store targets read their insides", "a[i] = b.c = 1\n", "a=unresolved i=unresolved b=unresolved"},
    {"with, for, while, assert, raise",
     "with open(p) as fh:\n    for line in fh:\n        while line:\n            assert line, msg\n"
     "            raise Err from cause\n",
     "open=builtin_or_implicit p=unresolved fh=local line=local line=local msg=unresolved Err=unresolved "
     "cause=unresolved"},
    {"private names are looked up mangled", "_C__y = 1\nclass C:\n    def m(self):\n        return __y\n",
     "__y=module"},
    {"leading underscores of the class name are dropped",
     "_Hidden__y = 1\nclass __Hidden:\n    def m(self):\n        return __y\n", "__y=module"},
    {"a class of underscores does not mangle", "__y = 1\nclass ___:\n    def m(self):\n        return __y\n",
     "__y=module"},
    {"dunder names are never mangled", "__z__ = 1\nclass C:\n    def m(self):\n        return __z__\n",
     "__z__=module"},
    {"generic function (resolve-only)", "def f[T: int](x: T) -> T:\n    return x\n",
     "int=builtin_or_implicit T=local! T=local! x=local", {12, 13, 14}, true},
    {"generic class body reads its type parameter (resolve-only)",
     "class C[T]:\n    def m(self) -> None:\n        return T\n", "T=closure", {12, 13, 14},
     true},
    {"type alias value (resolve-only)", "type A[K] = dict[K, V]\n", "dict=builtin_or_implicit K=closure V=unresolved",
     {12, 13, 14}, true},
    {"type parameter default (resolve-only)", "def f[T = int](): pass\n", "int=builtin_or_implicit", {13, 14}, true},
    // A type-parameter scope opened directly in a class, with its bounds,
    // defaults and the annotations, bases and alias values read there, sees
    // the class's names (through the class namespace's cell); the bodies of
    // the function and of the class it opens do not.
    {"class name in a generic method's bound and annotations (resolve-only)",
     "class C:\n    X = int\n    def f[T: X](self, a: X) -> X:\n        return X\n",
     "int=builtin_or_implicit X=closure X=closure! X=closure! X=unresolved", {12, 13, 14}, true},
    {"class name in a generic method's default (resolve-only)", "class C:\n    X = int\n    def g[T = X](self): pass\n",
     "int=builtin_or_implicit X=closure", {13, 14}, true},
    {"class name in a nested generic class's bound and base (resolve-only)",
     "class C:\n    X = int\n    class D[T: (X, str)](X):\n        y = X\n",
     "int=builtin_or_implicit X=closure str=builtin_or_implicit X=closure X=unresolved", {12, 13, 14}, true},
    {"class name in an alias value (resolve-only)", "class C:\n    X = int\n    type A = X\n    type B[T] = X\n",
     "int=builtin_or_implicit X=closure X=closure", {12, 13, 14}, true},
    {"class name only annotated, or bound later (resolve-only)",
     "class C:\n    X: int\n    def f[T: X, U: Y](self): pass\n    Y = 1\n",
     "int=builtin_or_implicit! X=unresolved Y=closure", {12, 13, 14}, true},
    {"class name not seen from a method's bound (resolve-only)",
     "class C:\n    X = int\n    def m(self):\n        def f[T: X](): pass\n",
     "int=builtin_or_implicit X=unresolved", {12, 13, 14}, true},
    {"class name not seen from a comprehension in a nested class's body (resolve-only)",
     "class C:\n    X = int\n    class D[T]:\n        y = [X for k in r]\n",
     "int=builtin_or_implicit r=unresolved X=unresolved", {12, 13, 14}, true},
    {"outer class name not seen from an inner class (resolve-only)",
     "class C:\n    X = int\n    class D:\n        def f[T: X](self): pass\n",
     "int=builtin_or_implicit X=unresolved", {12, 13, 14}, true},
    {"annotations under the future import",
     "from __future__ import annotations\nimport os\ndef f(x: os.PathLike) -> Unknown:\n    return x\n",
     "os=local! Unknown=unresolved! x=local"},
};

// An empty fixture whose only job is to fix the parameter type, so TEST_P and
// INSTANTIATE_TEST_SUITE_P can refer to ReadCase.
class ReadClasses : public ::testing::TestWithParam<ReadCase> {};

// Every case is checked once per listed minor, all inside a single test instance. An ASSERT
// failure returns from the body, so the minors after it are not tried.
TEST_P(ReadClasses, EachReadGetsItsClass) {
  const ReadCase& c = GetParam();
  for (unsigned minor : c.minors) {
    // Each iteration analyses the same source afresh with that minor and the case's resolve_only
    // flag, so no state carries over between minors.
    const test::Analysed a = test::analyse(c.source, minor, c.resolve_only);
    // A non-empty error means the analysis did not run. ASSERT stops here rather than comparing a
    // report that was never produced.
    ASSERT_EQ(a.error, "") << c.label << " 3." << minor;
    // EXPECT rather than ASSERT, so a failed correlation is reported but the uses are still
    // compared below.
    EXPECT_TRUE(a.correlated) << c.label << " 3." << minor;
    // Checked with ASSERT because the next line dereferences the optional report.
    ASSERT_TRUE(a.report.has_value());
    // Failure messages carry the label followed by " 3." and the minor, e.g. "nonlocal 3.13",
    // which names the version that disagreed.
    EXPECT_EQ(test::uses_text(*a.report), c.uses) << c.label << " 3." << minor;
  }
}

// The generated test name is derived from the label. GoogleTest accepts only letters, digits and
// underscores in these names and rejects duplicates, so labels must remain distinct after the
// mapping below.
INSTANTIATE_TEST_SUITE_P(Lexical, ReadClasses, ::testing::ValuesIn(READ_CASES), [](const auto& info) {
  std::string s = info.param.label;
  // Every character that is not alphanumeric becomes '_'; e.g. "del is not a read" turns into
  // "del_is_not_a_read". The cast to unsigned char keeps std::isalnum defined for bytes above 127.
  for (char& ch : s) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return s;
});

// Positions are 1-based, the column counted in characters.
TEST(ReadPositions, LineAndCharacterColumn) {
  const test::Analysed a = test::analyse("s = 'é'; print(\n  é_name)\n", 12);
  ASSERT_TRUE(a.report.has_value());
  // Exactly two reads are expected: s is only stored, and the string literal is not a name.
  ASSERT_EQ(a.report->uses.size(), 2u);
  EXPECT_EQ(a.report->uses[0].name, "print");
  EXPECT_EQ(a.report->uses[0].line, 1u);
  // Counted 1-based in characters: the nine characters before print, plus one.
  EXPECT_EQ(a.report->uses[0].column, 10u);
  // The name is reported in its source spelling, including the non-ASCII letter.
  EXPECT_EQ(a.report->uses[1].name, "é_name");
  EXPECT_EQ(a.report->uses[1].line, 2u);
  // The continuation line starts with two spaces, so é_name begins at column 3. Reads after a line
  // break are therefore positioned by their own line, not by the line where the call opened.
  EXPECT_EQ(a.report->uses[1].column, 3u);
}

}  // namespace
}  // namespace qm
