// Small programs and the exact findings of the scope analysis on them:
// "CODE line:column message", the column 1-based and counted in characters.
#include <gtest/gtest.h>

#include <algorithm>

#include "scope_test_support.hpp"

namespace qm::test {
namespace {

// Each F401 finding is placed at the name the import binds. That is the as-name when it follows on
// the same line, so "import numpy as np" reports column 17, where `np` starts, and an `as` hidden
// inside `alias` does not move it. The message still names the full import: "from os import path"
// reports `os.path` and "from .pkg import name" reports `pkg.name`, while "from . import sibling"
// reports only `sibling`.
TEST(ScopeFindings, UnusedImports) {
  // No F401 is expected for a __future__ import, a redundant alias such as `a as a`, an import in
  // a class body, a name listed in __all__, or an import a function declares global. Columns count
  // characters, not bytes: in "import a as b, c as d, é as ü" the `ü` sits at column 29 although
  // `é` takes two bytes in UTF-8. When `as` starts a later line, as in "from m import (a\n    as
  // b)", the finding stays at `a`, 1:16.
  check_cases({
      {"plain", "import os\n", {"F401 1:8 `os` imported but unused."}},
      {"alias placed at as-name", "import numpy as np\n", {"F401 1:17 `numpy` imported but unused."}},
      {"as inside a longer word", "import alias as np\n", {"F401 1:17 `alias` imported but unused."}},
      {"from import", "from os import path\n", {"F401 1:16 `os.path` imported but unused."}},
      {"relative", "from . import sibling\n", {"F401 1:15 `sibling` imported but unused."}},
      {"relative package", "from .pkg import name\n", {"F401 1:18 `pkg.name` imported but unused."}},
      {"future never reported", "from __future__ import annotations\n", {}},
      {"explicit re-export", "from m import a as a\nimport b as b\n", {}},
      {"used", "import os\nos.getcwd()\n", {}},
      {"aliased submodule used covers plain", "import os.path\nimport os.path as osp\nosp\n", {}},
      {"submodule then rebinding", "import os.path\nos = 1\n",
       {"F401 1:8 `os.path` imported but unused.", "F811 2:1 Redefinition of unused `os` from line 1."}},
      {"rebinding replaces", "import os\nos = 1\n", {"F811 2:1 Redefinition of unused `os` from line 1."}},
      {"class body never reported", "class C:\n    import os\n", {}},
      {"function import reported", "def f():\n    import os\n", {"F401 2:12 `os` imported but unused."}},
      {"used in string annotation", "from typing import List\nx: \"List[int]\"\n", {}},
      {"split alias", "from m import (\n    a,\n)\n", {"F401 2:5 `m.a` imported but unused."}},
      {"type checking import unused", "from typing import TYPE_CHECKING\nif TYPE_CHECKING:\n    import x\n",
       {"F401 3:12 `x` imported but unused."}},
      {"same package both used", "import os.path\nimport os\nos\n", {}},
      {"same package reverse", "import os\nimport os.path\nos\n", {}},
      {"from twice", "from a import b\nfrom a import b\nb\n", {"F811 2:15 Redefinition of unused `b` from line 1."}},
      {"all marks used", "import os\n__all__ = [\"os\"]\n", {}},
      {"as name on a later line", "from m import (a\n    as b)\n", {"F401 1:16 `m.a` imported but unused."}},
      {"as names along one line", "import a as b, c as d, é as ü\n",
       {"F401 1:13 `a` imported but unused.", "F401 1:21 `c` imported but unused.",
        "F401 1:29 `é` imported but unused."}},
      {"global import in function", "def f():\n    global os\n    import os\n", {}},
  });
}

// A read inside a function resolves against the module as it stands at the end of the file, so a
// later module binding or def satisfies it. A read before the function's own later assignment
// gives F823 when an outer binding exists and plain F821 when none does. In both cases the unused
// local is also reported as F841. A star import turns F821 into F405 only in its own scope and the
// scopes nested there: in "star import in class" the module-level `c` stays F821, and the
// class-level star also draws F406.
TEST(ScopeFindings, UndefinedNames) {
  // A try whose handler catches NameError, alone or in a tuple, guards only the reads in its own
  // body. Handler, else and finally clauses, and function bodies defined in the try, stay
  // unguarded, and the guard leaves F405 as it is. A del at the same level unbinds the name for
  // the rest of the file. A del inside an if, loop, try or case unbinds it only for the rest of
  // that block, so in "del inside for keeps binding" only the second del, at 4:9, is reported.
  // Deleting a builtin or module name from a function or class is F821 unless a global declaration
  // or a locals() write covers it.
  check_cases({
      {"undefined", "print(y)\n", {"F821 1:7 Undefined name `y`."}},
      {"builtins", "print(len)\nprint(__file__)\nprint(WindowsError, __cached__)\n", {}},
      // Only a package's __init__.py has a __path__ (PackagePath below).
      {"path outside a package", "print(__path__)\n", {"F821 1:7 Undefined name `__path__`."}},
      // A global statement at module level declares nothing.
      {"module-level global", "global x\nprint(x)\n", {"F821 2:7 Undefined name `x`."}},
      {"module-level global, then a binding", "global x\nx = 1\nprint(x)\n", {}},
      {"global of a class body binds at module level", "class C:\n    global x\n    x = 1\nprint(x)\n", {}},
      {"read before assignment", "x = 1\ndef f():\n    print(x)\n    x = 2\n",
       {"F823 3:11 Local variable `x` referenced before assignment.",
        "F841 4:5 Local variable `x` is assigned to but never used."}},
      {"no outer binding", "def f():\n    print(x)\n    x = 2\n",
       {"F821 2:11 Undefined name `x`.", "F841 3:5 Local variable `x` is assigned to but never used."}},
      {"later module binding", "def f():\n    print(x)\nx = 1\n", {}},
      {"later function", "def f():\n    return g()\ndef g():\n    pass\n", {}},
      {"global declared", "def f():\n    global x\n    print(x)\n    x = 1\n", {}},
      {"comprehension is its own scope", "x = 1\ndef f():\n    [x for _ in ()]\n    x = 2\n    return x\n", {}},
      {"star import", "from os import *\nprint(y)\ndef f():\n    return z\n",
       {"F403 1:1 `from os import *` used; unable to detect undefined names.",
        "F405 2:7 `y` may be undefined, or defined from star imports.",
        "F405 4:12 `z` may be undefined, or defined from star imports."}},
      {"star import in class", "class C:\n    from os import *\n    a\n    def m(self):\n        return b\nc\n",
       {"F403 2:5 `from os import *` used; unable to detect undefined names.",
        "F406 2:5 `from os import *` only allowed at module level.",
        "F405 3:5 `a` may be undefined, or defined from star imports.",
        "F405 5:16 `b` may be undefined, or defined from star imports.", "F821 6:1 Undefined name `c`."}},
      {"name error guard", "try:\n    unicode\nexcept NameError:\n    unicode = str\n", {}},
      {"tuple guard", "try:\n    unicode\nexcept (NameError, TypeError):\n    pass\n", {}},
      {"guard covers only the body",
       "try:\n    pass\nexcept NameError:\n    a\nelse:\n    b\nfinally:\n    c\ntry:\n    def f():\n        d\n"
       "except NameError:\n    pass\n",
       {"F821 4:5 Undefined name `a`.", "F821 6:5 Undefined name `b`.", "F821 8:5 Undefined name `c`.",
        "F821 11:9 Undefined name `d`."}},
      {"guard and star", "from m import *\ntry:\n    q\nexcept NameError:\n    pass\n",
       {"F403 1:1 `from m import *` used; unable to detect undefined names.",
        "F405 3:5 `q` may be undefined, or defined from star imports."}},
      {"class implicit names", "class C:\n    __qualname__, __module__\n    def m(self):\n        return __class__\n"
                               "def f():\n    return __qualname__\n__class__\n",
       {"F821 6:12 Undefined name `__qualname__`.", "F821 7:1 Undefined name `__class__`."}},
      {"method does not see class body", "class C:\n    x = 1\n    def m(self):\n        return x\n",
       {"F821 4:16 Undefined name `x`."}},
      {"value before target", "x = x + 1\n", {"F821 1:5 Undefined name `x`."}},
      {"del at top level", "x = 1\ndel x\nx\n", {"F821 3:1 Undefined name `x`."}},
      {"del inside if keeps binding", "x = 1\nif x:\n    del x\nx\n", {}},
      {"del of unbound", "from m import *\ndel y\n",
       {"F403 1:1 `from m import *` used; unable to detect undefined names.", "F821 2:5 Undefined name `y`."}},
      {"global placeholder", "def f():\n    global counter\n    counter += 1\n", {}},
      {"except name restored", "e = 1\ntry:\n    pass\nexcept ValueError as e:\n    print(e)\nprint(e)\n", {}},
      {"except name gone", "try:\n    pass\nexcept ValueError as err:\n    print(err)\nprint(err)\n",
       {"F821 5:7 Undefined name `err`."}},
      {"walrus in comprehension binds outside", "[y := 0 for x in z]\ny\n", {"F821 1:18 Undefined name `z`."}},
      // A del inside a loop or a block may not run: the name is bound again
      // after the block, but within it, after the del, a read or a second del
      // fails whenever it runs.
      {"del inside while keeps binding", "x = 1\nwhile c:\n    del x\nprint(x)\n", {"F821 2:7 Undefined name `c`."}},
      {"del inside for keeps binding", "x = 1\nfor _ in ():\n    del x\n    del x\nprint(x)\n",
       {"F821 4:9 Undefined name `x`."}},
      {"del inside a block unbinds for the rest of it",
       "x = 1\nif c:\n    del x\n    if d:\n        print(x)\nelse:\n    print(x)\nprint(x)\n",
       {"F821 2:4 Undefined name `c`.", "F821 4:8 Undefined name `d`.", "F821 5:15 Undefined name `x`."}},
      {"del inside a block, then an annotation without a value",
       "x = 1\nif c:\n    del x\n    x: int\nelse:\n    print(x)\nprint(x)\n", {"F821 2:4 Undefined name `c`."}},
      {"del inside a block then bound again", "x = 1\ntry:\n    del x\n    x = 2\nexcept E:\n    pass\nprint(x)\n",
       {"F821 5:8 Undefined name `E`."}},
      {"del inside a loop in a function", "x = 1\ndef f():\n    x = 2\n    for _ in ():\n        del x\n        print(x)\n",
       {"F823 6:15 Local variable `x` referenced before assignment."}},
      {"del inside a case", "x = 1\nmatch v:\n    case 1:\n        del x\n        print(x)\n    case _:\n        print(x)\n",
       {"F821 2:7 Undefined name `v`.", "F821 5:15 Undefined name `x`."}},
      {"del after a loop unbinds", "x = 1\nfor _ in ():\n    pass\ndel x\nprint(x)\n", {"F821 5:7 Undefined name `x`."}},
      {"del in a function defined in a loop", "for _ in ():\n    def f():\n        x = 1\n        del x\n        return x\n",
       {"F821 5:16 Undefined name `x`."}},
      // A del removes the name from its own scope only.
      {"del of a builtin in a function", "def f():\n    del len\n", {"F821 2:9 Undefined name `len`."}},
      {"del of a module name in a function", "x = 1\ndef f():\n    del x\n", {"F821 3:9 Undefined name `x`."}},
      {"del of a global", "x = 1\ndef f():\n    global x\n    del x\n", {}},
      {"del of a builtin at module level", "del len\n", {"F821 1:5 Undefined name `len`."}},
      {"del of module attributes", "del __file__, __name__, __doc__, __cached__, __builtins__, __spec__\n", {}},
      {"del of a module name in a class", "x = 1\nclass C:\n    del x\n", {"F821 3:9 Undefined name `x`."}},
      {"del in a class that writes locals()", "class C:\n    locals()['x'] = 1\n    del x\n", {}},
      {"del of the class's own names",
       "class C:\n    '''doc'''\n    if c:\n        x: int\n    del __module__, __qualname__, __annotations__, __doc__\n",
       {"F821 3:8 Undefined name `c`."}},
      {"del of names the class body does not have",
       "class C:\n    def f(self):\n        x: int\n    del __annotations__, __doc__\n",
       {"F821 4:9 Undefined name `__annotations__`.", "F821 4:26 Undefined name `__doc__`.",
        "F842 3:9 Local variable `x` is annotated but never used."}},
      // A nonlocal declaration refers to whatever the enclosing function
      // binds anywhere, and that function's del or handler end is not final.
      {"nonlocal of a deleted name",
       "def f():\n    x = 1\n    del x\n    def g():\n        nonlocal x\n        x = 2\n    g()\n    return x\n", {}},
      {"nonlocal of an except name",
       "def f():\n    try:\n        pass\n    except E as x:\n        pass\n    def g():\n        nonlocal x\n"
       "        x = 2\n    g()\n    return x\n",
       {"F821 4:12 Undefined name `E`.", "F841 4:17 Local variable `x` is assigned to but never used."}},
      {"nonlocal of a match capture",
       "def f(v):\n    match v:\n        case [x]:\n            pass\n    def g():\n        nonlocal x\n        x = 2\n"
       "    g()\n    return x\n",
       {}},
      {"name bound only by a nested function's nonlocal",
       "def f():\n    def g():\n        nonlocal y\n        y = 1\n    g()\n    print(y)\n    del y\n", {}},
      {"outer binding read before a nested nonlocal binds",
       "y = 0\ndef f():\n    def g():\n        nonlocal y\n        y = 1\n    g()\n    print(y)\n    y = 2\n", {}},
      {"nonlocal through a middle function",
       "def f():\n    x = 1\n    def g():\n        nonlocal x\n        def h():\n            nonlocal x\n            x = 3\n"
       "        return h\n    return g, x\n",
       {}},
      {"nonlocal class cell", "class C:\n    def f(self):\n        nonlocal __class__\n        __class__ = C\n"
       "        del __class__\n", {}},
      {"del without a nested nonlocal", "def f():\n    x = 1\n    del x\n    return x\n", {"F821 4:12 Undefined name `x`."}},
  });
}

// Whether __path__ exists depends only on the path passed with the source, not on the source
// itself.
TEST(ScopeFindings, PackagePath) {
  // A file named __init__.py may read and delete __path__ with no finding.
  EXPECT_EQ(scope_texts("print(__path__)\ndel __path__\n", "pkg/__init__.py"), std::vector<std::string>{});
  // In any other module the name is undefined, even when it is only listed in __all__. The F822 is
  // placed at the opening quote of the string, column 12 here.
  EXPECT_EQ(scope_texts("__all__ = ['__path__']\n", "pkg/mod.py"),
            std::vector<std::string>{"F822 1:12 Undefined name `__path__` in `__all__`."});
}

// F811 is reported at the redefining name and cites the line of the unused binding it replaces; a
// read in between, as in "capture after a read", prevents it. A def decorated with typing's
// overload is exempt, whether reached as typing.overload, through an alias or from a vendored
// typing_extensions, but a decorator whose name is bound by a plain assignment is not. A property
// setter, the `_` dummy name and a bare annotation never count as rebinding.
TEST(ScopeFindings, Redefinitions) {
  check_cases({
      {"loop shadows import", "import os\nfor os in x:\n    pass\n",
       {"F402 2:5 Import `os` from line 1 shadowed by loop variable.", "F821 2:11 Undefined name `x`."}},
      {"loop in function shadows module import", "import os\ndef f(x):\n    for os in x:\n        pass\n",
       {"F402 3:9 Import `os` from line 1 shadowed by loop variable.", "F401 1:8 `os` imported but unused."}},
      {"assignment replaced by assignment", "x = 1\nx = 2\n", {}},
      {"assignment replaced by def", "x = 1\ndef x():\n    pass\n",
       {"F811 2:5 Redefinition of unused `x` from line 1."}},
      {"two methods", "class C:\n    def m(self):\n        pass\n    def m(self):\n        pass\n",
       {"F811 4:9 Redefinition of unused `m` from line 2."}},
      {"overload", "from typing import overload\n@overload\ndef f():\n    pass\ndef f():\n    pass\n", {}},
      {"typing attribute overload", "import typing\n@typing.overload\ndef f():\n    pass\ndef f():\n    pass\n", {}},
      {"property setter", "class C:\n    @property\n    def x(self):\n        pass\n    @x.setter\n    def x(self, v):\n"
                          "        pass\n",
       {}},
      {"different branches", "if a:\n    import os\nelse:\n    import os\nos\n", {"F821 1:4 Undefined name `a`."}},
      {"try except import", "try:\n    import json\nexcept ImportError:\n    json = None\njson\n", {}},
      {"dummy name", "from m import _\n_ = 1\n", {}},
      {"annotation does not replace", "import x\nx: int\n", {"F401 1:8 `x` imported but unused."}},
      {"type checking then function", "if TYPE_CHECKING:\n    from m import T\ndef f():\n    T = 1\n",
       {"F821 1:4 Undefined name `TYPE_CHECKING`.", "F401 2:19 `m.T` imported but unused.",
        "F841 4:5 Local variable `T` is assigned to but never used."}},
      {"type checking through an attribute",
       "import typing\nif typing.TYPE_CHECKING:\n    from m import T\ndef f():\n    T = 2\n    return T\n",
       {"F401 3:19 `m.T` imported but unused."}},
      {"function rebinds unused import", "from m import T\ndef f():\n    T = 2\n    return T\n",
       {"F401 1:15 `m.T` imported but unused.", "F811 3:5 Redefinition of unused `T` from line 1."}},
      {"def replaces unused import", "import os\ndef os():\n    pass\n",
       {"F811 2:5 Redefinition of unused `os` from line 1."}},
      {"nonlocal lands outside", "def f():\n    n = 0\n    def g():\n        nonlocal n\n        n = 1\n    return g\n", {}},
      {"function rebinds module import", "import os\ndef f():\n    os = 1\n    return os\n",
       {"F811 3:5 Redefinition of unused `os` from line 1.", "F401 1:8 `os` imported but unused."}},
      // typing's overload under an alias, and through a vendored copy.
      {"aliased overload", "from typing import overload as ov\n@ov\ndef f():\n    pass\ndef f():\n    pass\n", {}},
      {"vendored overload",
       "from pip._vendor.typing_extensions import overload as ov\n@ov\ndef f():\n    pass\ndef f():\n    pass\n", {}},
      {"overload name bound by something else", "ov = 1\n@ov\ndef f():\n    pass\ndef f():\n    pass\n",
       {"F811 5:5 Redefinition of unused `f` from line 3."}},
      // A match capture replaces what the name held before its match.
      {"capture rebinds an import", "import sys\nmatch 1:\n    case sys:\n        pass\n",
       {"F811 3:10 Redefinition of unused `sys` from line 1."}},
      {"star and rest captures rebind defs",
       "def a():\n    pass\ndef b():\n    pass\nmatch x:\n    case [*a]:\n        pass\n    case {**b}:\n        pass\n",
       {"F811 6:11 Redefinition of unused `a` from line 1.", "F811 8:10 Redefinition of unused `b` from line 3.",
        "F821 5:7 Undefined name `x`."}},
      {"capture after a read", "import sys\nsys\nmatch 1:\n    case sys:\n        pass\n", {}},
      {"captures of two cases", "match x:\n    case [a]:\n        pass\n    case a:\n        pass\n",
       {"F821 1:7 Undefined name `x`."}},
      // A binding inside a block is replaced by a later one outside it; two
      // alternatives of one statement, or a binding inside a block after one
      // before it, replace nothing.
      {"try import replaced by a def",
       "try:\n    from json import loads\nexcept ImportError:\n    pass\ndef loads(s):\n    return s\n",
       {"F811 5:5 Redefinition of unused `loads` from line 2."}},
      {"if import replaced by an import", "if c:\n    import os\nimport os\nos\n",
       {"F811 3:8 Redefinition of unused `os` from line 2.", "F821 1:4 Undefined name `c`."}},
      {"nested blocks replaced at the outer one",
       "if c:\n    try:\n        import os\n    except ImportError:\n        pass\n    import os\nos\n",
       {"F811 6:12 Redefinition of unused `os` from line 3.", "F821 1:4 Undefined name `c`."}},
      {"import inside a block after one before it", "import os\nif c:\n    import os\nos\n", {"F821 2:4 Undefined name `c`."}},
      {"two blocks one after the other", "if c:\n    import os\nif d:\n    import os\nos\n",
       {"F821 1:4 Undefined name `c`.", "F821 3:4 Undefined name `d`."}},
      {"try body and handler", "try:\n    from json import loads\nexcept ImportError:\n    def loads(s):\n        return s\n",
       {}},
      {"import in a try, then a loop variable",
       "try:\n    import os\nexcept ImportError:\n    pass\nfor os in x:\n    pass\n",
       {"F402 5:5 Import `os` from line 2 shadowed by loop variable.", "F821 5:11 Undefined name `x`."}},
      // A from-import binds a member of the package, never the package.
      {"from-import with the module's name", "import os\nfrom os import sep as os\nos\n",
       {"F811 2:23 Redefinition of unused `os` from line 1."}},
      {"from m import m", "import datetime\nfrom datetime import datetime\ndatetime\n",
       {"F811 2:22 Redefinition of unused `datetime` from line 1."}},
      {"submodule import then the package", "import os.path\nimport os\nos\n", {}},
  });
}

// F841 applies to function scopes: module and class assignments are exempt, but an except-clause
// name is reported even at module level. A call to locals() in the function suppresses the check.
// Among dummy-looking names, `_`, `_tmp`, `__` and `_1` are exempt while `_x_` and `x_` are
// reported. `__tracebackhide__` is exempt too, and an augmented assignment counts as a use.
TEST(ScopeFindings, UnusedLocals) {
  // Unpacking a call's result exempts each plain target, but unpacking a tuple literal reports
  // each one. Match captures are reported even inside a sequence pattern: in "match capture", `a`
  // at 3:15, `rest` at 3:18 and `kw` at 5:14 are all unused. Loop targets, starred or not, are
  // never reported. An annotation without a value gives F842 instead of F841.
  check_cases({
      {"unused", "def f():\n    x = 1\n", {"F841 2:5 Local variable `x` is assigned to but never used."}},
      {"locals call", "def f():\n    x = 1\n    return locals()\n", {}},
      {"dummy names", "def f():\n    _ = g()\n    _tmp = 1\n    __ = 1\n    _1 = 1\n    _x_ = 1\n    x_ = 1\n",
       {"F821 2:9 Undefined name `g`.", "F841 6:5 Local variable `_x_` is assigned to but never used.",
        "F841 7:5 Local variable `x_` is assigned to but never used."}},
      {"annotated only", "def f():\n    x: int\n", {"F842 2:5 Local variable `x` is annotated but never used."}},
      {"annotated with value", "def f():\n    x: int = 1\n",
       {"F841 2:5 Local variable `x` is assigned to but never used."}},
      {"global", "def f():\n    global x\n    x = 1\n", {}},
      {"unpacking", "def f():\n    a, b = g()\n", {"F821 2:12 Undefined name `g`."}},
      {"tuple to tuple", "def f():\n    a, b = 1, 2\n",
       {"F841 2:5 Local variable `a` is assigned to but never used.",
        "F841 2:8 Local variable `b` is assigned to but never used."}},
      // A starred name takes what is left over: unused, it is reported; its
      // unstarred neighbours stay exempt as unpacked names.
      {"starred unpacking", "def f():\n    a, *b = 1, 2, 3\n", {"F841 2:9 Local variable `b` is assigned to but never used."}},
      {"starred of a sequence", "def f(seq):\n    first, *rest = seq\n    return first\n",
       {"F841 2:13 Local variable `rest` is assigned to but never used."}},
      {"starred read", "def f(seq):\n    first, [*rest] = seq\n    return rest\n", {}},
      {"starred loop target", "def f(seq):\n    for first, *rest in seq:\n        pass\n", {}},
      {"starred with target", "def f():\n    with g() as (a, *b):\n        return a\n",
       {"F821 2:10 Undefined name `g`.", "F841 2:22 Local variable `b` is assigned to but never used."}},
      {"traceback names", "def f():\n    __tracebackhide__ = True\n", {}},
      {"module and class", "x = 1\nclass C:\n    y = 1\n", {}},
      {"read by nested function", "def f():\n    x = 1\n    def g():\n        return x\n    return g\n", {}},
      {"augmented", "def f():\n    x = 0\n    x += 1\n", {}},
      {"except name", "def f():\n    try:\n        pass\n    except ValueError as err:\n        pass\n",
       {"F841 4:26 Local variable `err` is assigned to but never used."}},
      {"except name at module level", "try:\n    pass\nexcept ValueError as err:\n    pass\n",
       {"F841 3:22 Local variable `err` is assigned to but never used."}},
      {"with target", "def f():\n    with g() as h:\n        pass\n",
       {"F821 2:10 Undefined name `g`.", "F841 2:17 Local variable `h` is assigned to but never used."}},
      {"walrus in function", "def f():\n    (y := 1)\n", {"F841 2:6 Local variable `y` is assigned to but never used."}},
      {"loop variable never reported", "def f():\n    for i in range(3):\n        pass\n", {}},
      {"match capture", "def f(v):\n    match v:\n        case [a, *rest]:\n            pass\n        case {**kw}:\n"
                        "            pass\n",
       {"F841 3:18 Local variable `rest` is assigned to but never used.",
        "F841 5:14 Local variable `kw` is assigned to but never used.",
        "F841 3:15 Local variable `a` is assigned to but never used."}},
  });
}

// Annotation strings are parsed as expressions, and their columns point inside the string. In x:
// "Undefined" the name is at 1:5, one past the quote, and in x: "List['Foo']" the inner `Foo` is
// at 2:11. Strings that do not parse, including empty or indented ones, are skipped with no
// finding. After from __future__ import annotations, even plain annotations may name classes
// defined further down.
TEST(ScopeFindings, Annotations) {
  // Literal's arguments and Annotated's metadata are skipped only when the name comes from typing
  // or a vendored typing_extensions, directly or as a module attribute. A fallback binding beside
  // that import keeps the exemption; a look-alike module or a plain assignment does not. The first
  // string given to cast, and TypeVar's constraints and bound, are read as names, but TypeVar's
  // first argument is not: "A" at 2:15 and "Foo" at 2:26 are reported, "T" is not. A string value
  // of a TypeAlias is read at once, while a Final value is not.
  check_cases({
      {"undefined in string", "x: \"Undefined\"\n", {"F821 1:5 Undefined name `Undefined`."}},
      {"literal", "from typing import Literal\nx: Literal[\"foo\"]\n", {}},
      {"literal not from typing", "Literal = 1\nx: Literal[\"foo\"]\n", {"F821 2:13 Undefined name `foo`."}},
      {"annotated metadata", "from typing import Annotated\nx: Annotated[int, \"meta\"]\n", {}},
      {"cast", "from typing import cast\ncast(\"Foo\", 1)\n", {"F821 2:7 Undefined name `Foo`."}},
      {"module cast", "import typing as t\nt.cast(\"Foo\", 1)\n", {"F821 2:9 Undefined name `Foo`."}},
      {"other cast", "def mycast(a, b):\n    pass\nmycast(\"Foo\", 1)\n", {}},
      {"typevar", "from typing import TypeVar\nTypeVar(\"T\", \"A\", bound=\"Foo\")\n",
       {"F821 2:15 Undefined name `A`.", "F821 2:26 Undefined name `Foo`."}},
      {"future annotations", "from __future__ import annotations\ndef f(x: Later):\n    pass\nclass Later:\n    pass\n",
       {}},
      {"no future annotations", "def f(x: Later):\n    pass\nclass Later:\n    pass\n",
       {"F821 1:10 Undefined name `Later`."}},
      {"string annotation deferred", "def f(x: \"Later\"):\n    pass\nclass Later:\n    pass\n", {}},
      {"unparsable strings skipped", "x: \"a b\"\ny: \"\"\n", {}},
      // Read as the interpreter reads a forward reference: leading white space
      // indents (unparsable), trailing white space is allowed.
      {"leading space unparsable", "x: \" Undefined\"\ny: \"\\tUndefined\"\n", {}},
      {"trailing space", "x: \"Undefined \\n\"\n", {"F821 1:5 Undefined name `Undefined`."}},
      {"unended indented last line", "x: \"Undefined\\n \"\n", {}},
      {"nested string", "from typing import List\nx: \"List['Foo']\"\n", {"F821 2:11 Undefined name `Foo`."}},
      {"non-ascii before", "é: \"Undefined\"\n", {"F821 1:5 Undefined name `Undefined`."}},
      {"type statement", "type A = B\n", {"F821 1:10 Undefined name `B`."}},
      {"type parameters", "def f[T](x: T) -> T:\n    return x\nclass C[U: V]:\n    pass\n",
       {"F821 3:12 Undefined name `V`."}},
      // A fallback binding beside the typing import leaves Literal typing's.
      {"literal with a fallback",
       "try:\n    from typing import Literal\nexcept ImportError:\n    Literal = None\nx: Literal[\"foo\"]\n", {}},
      {"literal from a vendored copy", "from pip._vendor.typing_extensions import Literal\nx: Literal[\"foo\"]\n", {}},
      {"literal through a vendored module", "from pip._vendor import typing_extensions as te\nx: te.Literal[\"foo\"]\n",
       {}},
      {"literal of a look-alike module", "from mytyping import Literal\nx: Literal[\"foo\"]\n",
       {"F821 2:13 Undefined name `foo`."}},
      {"annotated with a fallback",
       "if c:\n    from typing import Annotated\nelse:\n    Annotated = None\nx: Annotated[int, \"meta\"]\n",
       {"F821 1:4 Undefined name `c`."}},
      // The value of an explicit type alias is an annotation, read at once.
      {"type alias value", "from typing import TYPE_CHECKING, TypeAlias\nif TYPE_CHECKING:\n    from decimal import Decimal\n"
       "Num: TypeAlias = \"Decimal\"\nBad: TypeAlias = \"Nowhere\"\nLate: TypeAlias = Later\nclass Later:\n    pass\n",
       {"F821 5:19 Undefined name `Nowhere`.", "F821 6:19 Undefined name `Later`."}},
      {"type alias through the module", "import typing as t\nNum: t.TypeAlias = \"Nowhere\"\n",
       {"F821 2:21 Undefined name `Nowhere`."}},
      {"other annotation's value", "from typing import Final\nNum: Final = \"Nowhere\"\n", {}},
  });
}

// F822 is placed at the opening quote of each listed string, for example 3:13 for __all__ +=
// ["x"], and builtins count as defined. Names are collected from a module-level assignment,
// concatenation, +=, extend and append. An append nested in an if and an __all__ inside a function
// are not read. After a star import, an unknown name becomes F405 instead of F822.
TEST(ScopeFindings, ExportsOfAll) {
  check_cases({
      {"missing", "__all__ = [\"missing\"]\n", {"F822 1:12 Undefined name `missing` in `__all__`."}},
      {"with star import", "from m import *\n__all__ = [\"missing\"]\n",
       {"F403 1:1 `from m import *` used; unable to detect undefined names.",
        "F405 2:12 `missing` may be undefined, or defined from star imports."}},
      {"builtin", "__all__ = [\"len\"]\n", {}},
      {"concatenation and extension", "a = b = c = 1\n__all__ = [\"a\"] + [\"b\"]\n__all__ += [\"x\"]\n"
                                      "__all__.extend([\"y\"])\n__all__.append(\"c\")\n__all__.append(\"z\")\n",
       {"F822 3:13 Undefined name `x` in `__all__`.", "F822 4:17 Undefined name `y` in `__all__`.",
        "F822 6:16 Undefined name `z` in `__all__`."}},
      {"append inside if ignored", "__all__ = []\nif True:\n    __all__.append(\"c\")\n", {}},
      {"in function ignored", "def f():\n    __all__ = [\"q\"]\n    return __all__\n", {}},
  });
}

// The also_line field holds the second line a finding points to: the earlier binding for F811, and
// for F401 and F822 the line where the statement begins when the reported name sits on a later
// line.
TEST(ScopeFindings, AlsoLines) {
  const auto findings = scope_findings("import os\n\n\ndef os():\n    pass\n__all__ = [\n    \"zz\"]\n"
                                       "from m import (\n    a)\n");
  std::vector<std::string> seen;
  // Each entry keeps only the code, line and also_line, so messages and columns play no part in
  // this comparison.
  for (const LintFinding& f : findings)
    seen.push_back(f.code + " " + std::to_string(f.line) + " " + std::to_string(f.also_line));
  // Sorting removes any dependence on the order in which findings are emitted. The strings compare
  // as text, code first, so "F401 9 8" sorts ahead of the others.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"F401 9 8", "F811 4 1", "F822 7 6"}));
}

}  // namespace
}  // namespace qm::test
