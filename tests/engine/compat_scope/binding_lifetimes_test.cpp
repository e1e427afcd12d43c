// How long a binding lives and what a read of it sees: exception names, del
// of grouped targets, annotations without a value, type-parameter bounds and
// defaults, and the builtins of each interpreter. Each table pins the exact
// findings; the programs pyflakes can read are also run through pyflakes 2.5
// (Debian's, on the system Python) and must give the same (code, line, name)
// findings, and the programs that hinge on what the interpreter binds are run
// by the reference interpreters, an F821 standing exactly where they raise
// NameError.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../python_runs.hpp"
#include "scope_test_support.hpp"
#include "support/grammar_version.hpp"

namespace qm::test {
namespace {

// "CODE line name" of a finding: the name is the first text between
// backticks of the message.
std::string code_line_name(const LintFinding& f) {
  const std::size_t open = f.message.find('`');
  const std::size_t close = f.message.find('`', open + 1);
  return f.code + " " + std::to_string(f.line) + " " + f.message.substr(open + 1, close - open - 1);
}

constexpr const char* CASE_SEPARATOR = "\n#-----\n";

// pyflakes' findings of each program, as "CODE line name" joined by " | ".
const char* const PYFLAKES_SCRIPT = R"(import ast, sys
from pyflakes import checker, messages as m
CODES = {m.UnusedImport: 'F401', m.ImportShadowedByLoopVar: 'F402', m.ImportStarUsed: 'F403',
         m.ImportStarUsage: 'F405', m.ImportStarNotPermitted: 'F406', m.RedefinedWhileUnused: 'F811',
         m.UndefinedName: 'F821', m.UndefinedExport: 'F822', m.UndefinedLocal: 'F823',
         m.UnusedVariable: 'F841'}
for source in open(sys.argv[1]).read().split('\n#-----\n'):
    found = checker.Checker(ast.parse(source), filename='t.py').messages
    print(' | '.join(sorted(f'{CODES[type(f)]} {f.lineno} {f.message_args[0]}' for f in found
                            if type(f) in CODES)))
)";

void compare_with_pyflakes(const std::vector<Case>& cases) {
  std::string input;
  std::vector<std::string> ours;
  std::vector<const Case*> compared;
  for (const Case& c : cases) {
    if (!c.pyflakes) continue;
    if (!compared.empty()) input += CASE_SEPARATOR;
    input += c.source;
    std::vector<std::string> found;
    // pyflakes 2.5 has no check for locals annotated but never used (F842).
    for (const LintFinding& f : scope_findings(c.source)) {
      if (f.code != "F842") found.push_back(code_line_name(f));
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::string line;
    for (const std::string& f : found) line += (line.empty() ? "" : " | ") + f;
    ours.push_back(line);
    compared.push_back(&c);
  }
  const std::string base = std::string(QM_BINARY_DIR) + "/binding_lifetimes_pyflakes";
  std::ofstream(base + ".py", std::ios::binary) << PYFLAKES_SCRIPT;
  std::ofstream(base + ".in", std::ios::binary) << input;
  const std::vector<std::string> theirs = lines_of(command_output("/usr/bin/python3 " + base + ".py " + base + ".in"));
  ASSERT_EQ(theirs.size(), ours.size()) << "pyflakes did not run (scripts/install-deps installs it)";
  for (std::size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i], theirs[i]) << compared[i]->name << "\n" << compared[i]->source;
  }
}

// Runs each program under the interpreter of `minor`, then evaluates every
// type parameter's bound, constraints and default, every type alias's value
// and every function's annotations that it defined, its classes' members
// included: "NameError" when that raised NameError (or UnboundLocalError),
// else "ok".
const char* const RUN_SCRIPT = R"(import sys
def evaluate(value, seen):
    if id(value) in seen:
        return
    seen.add(id(value))
    for p in getattr(value, '__type_params__', ()):
        p.__bound__, p.__constraints__
        if sys.version_info >= (3, 13): p.__default__
    if type(value).__name__ == 'TypeAliasType': value.__value__
    if type(value).__name__ == 'function': value.__annotations__
    if isinstance(value, type) and value.__module__ == 'case':
        for member in list(vars(value).values()):
            evaluate(member, seen)
for source in open(sys.argv[1]).read().split('\n#-----\n'):
    namespace = {'__name__': 'case'}
    try:
        exec(source, namespace)
        seen = set()
        for value in list(namespace.values()):
            evaluate(value, seen)
        print('ok')
    except NameError:
        print('NameError')
)";

struct RunCase {
  const char* name;
  std::string source;
  unsigned minor;
  bool undefined;  // an F821 or F823 is expected, and the interpreter raises NameError
};

void check_against_interpreters(const std::vector<RunCase>& cases) {
  for (unsigned minor : {12u, 13u, 14u}) {
    std::string input;
    std::vector<const RunCase*> run;
    for (const RunCase& c : cases) {
      if (c.minor != minor) continue;
      if (!run.empty()) input += CASE_SEPARATOR;
      input += c.source;
      run.push_back(&c);
    }
    if (run.empty()) continue;
    const std::vector<std::string> results = python_output_lines(minor, "binding_lifetimes_run", RUN_SCRIPT, input);
    ASSERT_EQ(results.size(), run.size()) << "3." << minor;
    GRAMMAR_MINOR_VERSION.store(minor);
    for (std::size_t i = 0; i < run.size(); ++i) {
      const RunCase& c = *run[i];
      EXPECT_EQ(results[i], c.undefined ? "NameError" : "ok") << c.name << " 3." << minor << "\n" << c.source;
      const std::vector<LintFinding> found = scope_findings(c.source);
      // UnboundLocalError is a NameError: a local read before its binding
      // (F823) counts as undefined too.
      const bool f821 =
          std::ranges::any_of(found, [](const LintFinding& f) { return f.code == "F821" || f.code == "F823"; });
      EXPECT_EQ(f821, c.undefined) << c.name << " 3." << minor << "\n" << c.source;
    }
    GRAMMAR_MINOR_VERSION.store(12);
  }
}

// An except handler binds its name afresh and unbinds it at its end, so its
// name is unused unless its own body reads it, whatever came before.
const std::vector<Case> EXCEPT_NAME_CASES = {
    {"function, earlier binding read",
     "def f():\n    e = 1\n    print(e)\n    try:\n        pass\n    except ValueError as e:\n        pass\n    return e\n",
     {"F841 6:26 Local variable `e` is assigned to but never used."}},
    {"module, earlier binding read", "e = 1\nprint(e)\ntry:\n    pass\nexcept ValueError as e:\n    pass\n",
     {"F841 5:22 Local variable `e` is assigned to but never used."}},
    {"class body, earlier binding read",
     "class C:\n    e = 1\n    print(e)\n    try:\n        pass\n    except ValueError as e:\n        pass\n",
     {"F841 6:26 Local variable `e` is assigned to but never used."}},
    {"earlier handler's name read",
     "def f():\n    try:\n        pass\n    except ValueError as e:\n        print(e)\n    try:\n        pass\n"
     "    except ValueError as e:\n        pass\n",
     {"F841 8:26 Local variable `e` is assigned to but never used."}},
    {"name declared global", "e = 1\ndef g():\n    global e\n    try:\n        pass\n    except ValueError as e:\n"
     "        pass\nprint(e)\n",
     {"F841 6:26 Local variable `e` is assigned to but never used."}},
    {"name declared nonlocal",
     "def h():\n    x = 1\n    def i():\n        nonlocal x\n        try:\n            pass\n"
     "        except ValueError as x:\n            pass\n    return i\n",
     {"F841 7:30 Local variable `x` is assigned to but never used."}},
    {"earlier import read", "import e\ne\ntry:\n    pass\nexcept ValueError as e:\n    pass\n",
     {"F841 5:22 Local variable `e` is assigned to but never used."}},
    {"except star", "e = 1\nprint(e)\ntry:\n    pass\nexcept* ValueError as e:\n    pass\n",
     {"F841 5:23 Local variable `e` is assigned to but never used."}},
    {"function reading locals",
     "def f():\n    e = 1\n    print(e)\n    try:\n        pass\n    except ValueError as e:\n        pass\n"
     "    return locals()\n",
     {"F841 6:26 Local variable `e` is assigned to but never used."}},
    {"handler binds its name again and reads it",
     "def f():\n    try:\n        pass\n    except ValueError as e:\n        e = 1\n        raise TypeError from e\n", {}},
    {"handler binds its name again, unread",
     "def f():\n    try:\n        pass\n    except ValueError as e:\n        e = 1\n",
     {"F841 4:26 Local variable `e` is assigned to but never used."}},
    {"handler deletes its name", "try:\n    pass\nexcept ValueError as e:\n    del e\n", {}},
    {"name rebound in the handler is unbound after it",
     "try:\n    pass\nexcept ValueError as e:\n    e = 1\n    print(e)\nprint(e)\n", {"F821 6:7 Undefined name `e`."}},
    {"read before the handler in a function",
     "e = 1\ndef f():\n    print(e)\n    try:\n        pass\n    except ValueError as e:\n        pass\n",
     {"F823 3:11 Local variable `e` referenced before assignment.",
      "F841 6:26 Local variable `e` is assigned to but never used."}},
    // pyflakes resolves the read after the handler to the module's binding.
    {"read after the handler in a function",
     "e = 1\ndef f():\n    try:\n        pass\n    except ValueError as e:\n        pass\n    print(e)\n",
     {"F841 5:26 Local variable `e` is assigned to but never used.",
      "F823 7:11 Local variable `e` referenced before assignment."},
     false},
    {"handler reads its name", "e = 1\nprint(e)\ntry:\n    pass\nexcept ValueError as e:\n    print(e)\nprint(e)\n", {}},
    {"earlier binding visible again", "def f():\n    e = 1\n    try:\n        pass\n    except ValueError as e:\n"
     "        print(e)\n    return e\n",
     {}},
};

// A del statement's tuple and list targets, nested too, unbind every name.
const std::vector<Case> DEL_CASES = {
    {"one-element tuple", "def f():\n    a = 1\n    del (a,)\n", {}},
    {"list", "def f():\n    a, b = 1, 2\n    del [a, b]\n", {}},
    {"nested", "def f():\n    a, b, c = 1, 2, 3\n    del (a, [b, (c)])\n", {}},
    {"unbound afterwards", "a = 1\nb = 2\ndel (a, b)\nprint(a, b)\n",
     {"F821 4:7 Undefined name `a`.", "F821 4:10 Undefined name `b`."}},
    {"names bound nowhere", "del (x, [y])\n", {"F821 1:6 Undefined name `x`.", "F821 1:10 Undefined name `y`."}},
    {"attributes beside names", "import m\ndel (m.a, m)\nm\n", {"F821 3:1 Undefined name `m`."}},
    {"inside an if the names stay bound", "x = 1\nif x:\n    del (x,)\nx\n", {}},
};

// An annotation without a value binds nothing that a read can use: the read
// goes on outwards (a postponed annotation still sees it).
const std::vector<Case> ANNOTATION_CASES = {
    {"class body annotation hides no import",
     "from asyncio import sleep\n\n\nclass Waiter:\n    sleep: int\n\n    def __init__(self, sleep=sleep):\n"
     "        self.sleep = sleep\n",
     {}},
    {"class body annotation, read in the body", "class C:\n    x: int\n    y = x\n", {"F821 3:9 Undefined name `x`."}},
    {"class body annotation beside a used import", "import os\nclass C:\n    os: int\n    p = os.sep\n", {}},
    {"function annotation, then a read", "def f():\n    x: int\n    return x\n", {"F821 3:12 Undefined name `x`."}},
    {"function annotation, read by a nested function",
     "def f():\n    x: int\n    def g():\n        return x\n    return g\n", {"F821 4:16 Undefined name `x`."}},
    {"module annotation, then a read", "y: int\nprint(y)\n", {"F821 2:7 Undefined name `y`."}},
    {"annotation then assignment", "def f():\n    x: int\n    x = 1\n    return x\n", {}},
    {"annotated and never read", "def f():\n    x: int\n", {"F842 2:5 Local variable `x` is annotated but never used."}},
    {"string annotation sees it", "x: int\ny: 'x'\n", {}},
    {"method annotation under the future import sees it",
     "from __future__ import annotations\nclass C:\n    T: int\n    def m(self) -> T: ...\n", {}},
    {"method annotation evaluated at once", "class C:\n    T: int\n    def m(self) -> T: ...\n",
     {"F821 3:20 Undefined name `T`."}},
    // pyflakes lets every read see the annotation once the future import is
    // there; only annotations are postponed by it, and this read fails.
    {"plain read under the future import", "from __future__ import annotations\nx: int\nprint(x)\n",
     {"F821 3:7 Undefined name `x`."},
     false},
};

TEST(BindingLifetimes, ExceptNames) { check_cases(EXCEPT_NAME_CASES); }
TEST(BindingLifetimes, DelOfGroupedTargets) { check_cases(DEL_CASES); }
TEST(BindingLifetimes, AnnotationsWithoutValue) { check_cases(ANNOTATION_CASES); }

TEST(BindingLifetimes, SameFindingsAsPyflakes) {
  std::vector<Case> all = EXCEPT_NAME_CASES;
  all.insert(all.end(), DEL_CASES.begin(), DEL_CASES.end());
  all.insert(all.end(), ANNOTATION_CASES.begin(), ANNOTATION_CASES.end());
  compare_with_pyflakes(all);
}

// Type-parameter bounds, constraints and defaults are evaluated when asked
// for, like a type alias's value: a name the module binds later is defined.
TEST(BindingLifetimes, TypeParameterBoundsAreLazy) {
  check_cases({
      {"bound of a function's parameter", "def f[T: Later](x: T) -> T:\n    return x\nclass Later: ...\n", {}},
      {"constraints of a class's parameter", "class C[T: (Later, Other)]: ...\nclass Later: ...\nclass Other: ...\n",
       {}},
      {"bound of a type alias's parameter", "type A[T: Later] = list[T]\nclass Later: ...\n", {}},
      {"bound bound nowhere", "def g[T: Missing](): ...\n", {"F821 1:10 Undefined name `Missing`."}},
      {"bound marks a later import used", "def f[T: Later](): ...\nfrom m import Later\n", {}},
  });
}

// A type-parameter scope opened directly in a class sees the class's names:
// the bounds, constraints and annotations of a generic method, the bounds and
// bases of a generic class nested in a class, and an alias's value. The body
// of the method or of the nested class does not, nor does a type-parameter
// scope opened anywhere else in the class. Each program also runs as it
// stands under every interpreter.
const std::vector<Case> CLASS_VISIBLE_CASES = {
    {"method's bound", "class C:\n    X = int\n    def f[T: X](self): pass\n", {}},
    {"method's constraints and annotations", "class C:\n    X = int\n    def f[T: (X, str)](self, a: X) -> X: pass\n",
     {}},
    {"nested class's bound and base", "class C:\n    X = int\n    class D[T: X](X): pass\n", {}},
    {"alias values", "class C:\n    X = int\n    type A = X\n    type B[T] = X\n", {}},
    {"bound later in the class", "class C:\n    def f[T: X](self): pass\n    X = int\n", {}},
    {"class-level import used by a bound", "class C:\n    from numbers import Number\n    def f[T: Number](self): pass\n",
     {}},
    {"method's body", "class C:\n    X = int\n    def f[T: X](self):\n        return X\nC().f()\n",
     {"F821 4:16 Undefined name `X`."}},
    {"nested class's body", "class C:\n    X = int\n    class D[T]:\n        y = X\n", {"F821 4:13 Undefined name `X`."}},
    {"function defined in a method",
     "class C:\n    X = int\n    def m(self):\n        def f[T: X](): pass\n        return f\ng = C().m()\n",
     {"F821 4:18 Undefined name `X`."}},
    {"method of a nested class", "class C:\n    X = int\n    class D[T]:\n        def f[U: X](self): pass\n",
     {"F821 4:18 Undefined name `X`."}},
    {"name bound nowhere", "class C:\n    def f[T: Missing](self): pass\n", {"F821 2:14 Undefined name `Missing`."}},
    {"class name deleted", "class C:\n    X = int\n    def f[T: X](self): pass\n    del X\n",
     {"F821 3:14 Undefined name `X`."}},
    {"class name only annotated", "class C:\n    X: int\n    def f[T: X](self): pass\n",
     {"F821 3:14 Undefined name `X`."}},
};

TEST(BindingLifetimes, TypeParameterScopesSeeTheirClass) { check_cases(CLASS_VISIBLE_CASES); }

TEST(BindingLifetimes, AsTheInterpretersBind) {
  std::vector<RunCase> cases = {
      {"bound defined later", "def f[T: Later](x: T) -> T:\n    return x\nclass Later: ...\n", 12, false},
      {"constraints defined later", "class C[T: (Later, Other)]: ...\nclass Later: ...\nclass Other: ...\n", 12,
       false},
      {"alias parameter bound defined later", "type A[T: Later] = list[T]\nclass Later: ...\n", 12, false},
      {"bound bound nowhere", "def g[T: Missing](): ...\n", 12, true},
      {"default defined later", "def f[T = Later](): ...\nclass Later: ...\n", 13, false},
      {"default bound nowhere", "class C[T = Missing]: ...\n", 14, true},
      {"function annotation, then a read", "def f():\n    x: int\n    return x\nf()\n", 12, true},
      {"module annotation, then a read", "y: int\nprint(y)\n", 12, true},
      {"class body annotation, read in the body", "class C:\n    x: int\n    y = x\n", 12, true},
      {"class body annotation reads the module's", "x = 1\nclass C:\n    x: int\n    y = x\n", 12, false},
      {"plain read under the future import", "from __future__ import annotations\nx: int\nprint(x)\n", 12, true},
      {"a builtin of 3.13, at 3.12", "PythonFinalizationError\n", 12, true},
      {"a builtin of 3.13", "PythonFinalizationError, _IncompleteInputError\n", 13, false},
      {"a builtin of 3.13, at 3.14", "PythonFinalizationError\n", 14, false},
      {"class name in a method's default", "class C:\n    X = int\n    def g[T = X](self): pass\n", 13, false},
      {"class name in a nested class's default", "class C:\n    X = int\n    class D[T = X]: pass\n", 14, false},
      {"class name in a method's default and annotations",
       "class C:\n    X = int\n    def g[T = X](self, a: X) -> X: pass\n", 14, false},
      {"class name in a default of a function defined in a method",
       "class C:\n    X = int\n    def m(self):\n        def f[T = X](): pass\n        return f\ng = C().m()\n", 13,
       true},
      // A del removes a name from its own scope: a builtin's name in a
      // function becomes local, and a class body binds none of the module's.
      {"del of a builtin in a function", "def f():\n    del len\nf()\n", 12, true},
      {"del of a builtin at module level", "del len\n", 13, true},
      {"del of a module name in a class", "x = 1\nclass C:\n    del x\n", 12, true},
      {"del in a class that writes locals()", "class C:\n    locals()['x'] = 1\n    del x\n", 13, false},
      {"del of a class body's annotations", "class C:\n    x: int\n    del __annotations__\n", 12, false},
      {"del of annotations a class body does not have", "class C:\n    del __annotations__\n", 13, true},
      {"del of a class's docstring", "class C:\n    'doc'\n    del __doc__\n", 12, false},
      {"del of a docstring a class does not have", "class C:\n    del __doc__\n", 13, true},
      {"del of a class's first line", "class C:\n    del __firstlineno__\n", 13, false},
      {"del of a class's first line, before 3.13", "class C:\n    del __firstlineno__\n", 12, true},
      {"del in a loop body that does not run", "x = 1\nfor _ in ():\n    del x\nwhile not x:\n    del x\nx\n",
       12, false},
      {"del after the loop", "x = 1\nfor _ in ():\n    pass\ndel x\nx\n", 13, true},
      {"del in a loop body, then a read there", "x = 1\nfor _ in (1,):\n    del x\n    x\n", 12, true},
      {"a second del in an if", "x = 1\nif x:\n    del x\n    del x\n", 13, true},
      // Except names and captures are local names of their function: a read
      // before them, or after the handler, does not see the module's.
      {"read before an except name", "e = 1\ndef f():\n    e\n    try:\n        pass\n    except ValueError as e:\n"
       "        pass\nf()\n", 12, true},
      {"read after an except name", "e = 1\ndef f():\n    try:\n        raise ValueError\n    except ValueError as e:\n"
       "        pass\n    e\nf()\n", 13, true},
      // From 3.14 annotations are evaluated when asked for: a name the module
      // binds later is defined for them.
      {"annotations naming a later class, 3.14",
       "def f() -> Later: pass\nclass C:\n    x: Later\nclass Later: pass\nf.__annotations__, C.__annotations__\n", 14,
       false},
      {"annotations naming a later class, 3.13",
       "def f() -> Later: pass\nclass Later: pass\n", 13, true},
      {"read before a := in a comprehension",
       "x = 1\ndef f():\n    x\n    return [(x := i) for i in (1,)]\nf()\n", 13, true},
      {"a nested function's nonlocal of a := target",
       "def f():\n    def g():\n        nonlocal x\n        x = 1\n    g()\n    x\n    return [(x := i) for i in ()]\nf()\n",
       12, false},
      {"read before a capture", "x = 1\ndef f():\n    x\n    match 1:\n        case x:\n            pass\nf()\n", 12,
       true},
      // A global statement at module level binds nothing; only a package has
      // a __path__.
      {"module-level global", "global x\nx\n", 12, true},
      {"path outside a package", "__path__\n", 13, true},
      // A nonlocal declaration refers to the enclosing function's name
      // whatever that function's walk deleted, and binds it there.
      {"nonlocal of a deleted name",
       "def f():\n    x = 1\n    del x\n    def g():\n        nonlocal x\n        x = 2\n    g()\n    return x\nf()\n", 12,
       false},
      {"nonlocal of an except name",
       "def f():\n    try:\n        raise ValueError\n    except ValueError as x:\n        pass\n    def g():\n"
       "        nonlocal x\n        x = 2\n    g()\n    return x\nf()\n",
       13, false},
      {"name bound only by a nested function's nonlocal",
       "def f():\n    def g():\n        nonlocal y\n        y = 1\n    g()\n    y\n    del y\nf()\n", 12, false},
      {"nonlocal class cell",
       "class C:\n    def f(self):\n        nonlocal __class__\n        __class__ = C\n        return super().__repr__()\n"
       "C().f()\n",
       14, false},
      {"del without a nested nonlocal", "def f():\n    x = 1\n    del x\n    return x\nf()\n", 14, true},
  };
  for (const Case& c : CLASS_VISIBLE_CASES) {
    for (unsigned minor : {12u, 13u, 14u}) cases.push_back({c.name, c.source, minor, !c.expected.empty()});
  }
  check_against_interpreters(cases);
}

}  // namespace
}  // namespace qm::test
