// Compound statements, blocks, with/try, match patterns and type parameters,
// compared with the reference interpreters of every tier: for each small
// program below, the front end (the frontend_dump driver) and the interpreter
// (tools/conformance/oracle.py) must agree on refusing it, on the tree and every
// position when both accept it, and on the message, line and column when both
// refuse it (unless the case is marked as refused with another message).
//
// The programs cover what the standard libraries do not reach: forms of only
// one grammar version, rare shapes, and programs that the interpreters refuse
// although a lenient reading of the grammar would accept them.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "parser/grammar/parser.hpp"

namespace {

namespace fs = std::filesystem;

// One program of the differential suite, written verbatim as its own `.py` file and judged by the
// interpreter and the front end. An entry written as `{"..."}` keeps `same_message` true; writing
// `kOtherMessage` as the second member turns it off. The two sides must then still agree that the
// program is refused, but not on the wording or place of the error.
struct Case {
  const char* source;
  bool same_message = true;  // when both refuse: message and position agree too
};

// Declared ahead because `cases()` filters this list but is defined before it.
const std::vector<Case>& all_cases();

// Marked cases are refused by both sides, but with another message or column:
// either the grammar rules place that error on purpose (the annotation of a
// starred target, "_" after `as`), or the interpreter's specific message for
// the form belongs to the second-pass error rules, which come later.
constexpr bool kOtherMessage = false;

// Programs with string literals are left out while the string rules are not
// built into the parser.
template <class P>
constexpr bool kHasStringAtom = requires(P& p) { p.string_atom(); };
// True only when `qm::Parser` has a `string_atom()` member that can be called with no arguments.
// The `requires` expression is checked at compile time, so the set of programs is fixed per build
// and does not depend on any run.
constexpr bool kHaveStrings = kHasStringAtom<qm::Parser>;

// The programs actually run. Every index used later is an index into this filtered list, including
// the `caseN.py` file names and the case number in failure traces. These indices match positions
// in `all_cases()` only when `kHaveStrings` is true.
const std::vector<Case>& cases() {
  // A function-local static filled once by an immediately invoked lambda. Repeated calls from
  // `run_tier` reuse the same vector and never filter again.
  static const std::vector<Case> all = [] {
    std::vector<Case> kept;
    for (const Case& c : all_cases()) {
      // A program is kept if strings are supported or if it contains neither quote character.
      // Prefixed literals such as `b'x'`, `f'k'` and `t'x{y}'` contain a quote, so they are
      // dropped along with plain strings. For example, `"assert x, 'm'\n"` is dropped, while `"x =
      // 1;\n"` is always kept.
      if (kHaveStrings || std::string_view(c.source).find_first_of("'\"") == std::string_view::npos) {
        kept.push_back(c);
      }
    }
    return kept;
  }();
  return all;
}

// The full, unfiltered table, grouped by theme. A program without a trailing newline, such as
// `"import"` or `"match x:"`, tests errors reported at the end of the text. Programs with `\t` or
// `\x0c` test how tabs and form feeds count in indentation.
const std::vector<Case>& all_cases() {
  // Built once and kept for the whole run, so the reference returned below stays valid.
  static const std::vector<Case> all = {
      // Blocks and headers.
      {"if x:\n    pass\nelif y:\n    pass\nelif z: pass\nelse:\n    pass\n"},
      {"if x: a; b\n"},
      {"if x:\n    pass\n    # trailing comment\n\n\ny = 1\n"},
      {"if x:\ny = 1\n"},
      {"if x:\n"},
      {"if x\n    pass\n"},
      {"while x:\n    pass\nelse:\n    pass\n"},
      {"while x:\n    pass\nelse pass\n"},
      {"for x in y:\n    pass\nelse:\n    pass\n"},
      {"for x y: pass\n"},
      {"for x in y:\nz\n"},
      {"async def f():\n    async for a, *b in c:\n        pass\n    async with a as (b, c), d:\n        pass\n"},
      {"async def f():\n    async with a:\n    pass\n"},
      {"async x\n"},
      {"class A(B, *C, metaclass=M, **kw): pass\n"},
      {"class A(): pass\nclass B: pass\n"},
      {"class A(x for x in y): pass\n"},
      {"class A(x async for x in y): pass\n"},
      {"class A(b, x for x in y): pass\n"},
      {"class A((x for x in y)): pass\n"},
      {"class A(x := 1 for x in y): pass\n"},
      {"class A((x for x in y)): pass\n"},
      {"class A:\npass\n"},
      {"def f() pass\n"},
      {"def f:\n    pass\n"},
      {"def f() -> :\n    pass\n"},
      {"def f(a, /, b=1, *c, d, e=2, **f) -> int:\n    return a\n"},
      {"@d\n@e.f(g)\n@(h := i)\nasync def f(): ...\n"},
      {"@d\nclass A: pass\n"},
      {"@d\nx = 1\n"},
      {"@d\nasync for x in y: pass\n"},
      {"@d e\ndef f(): pass\n"},
      {"def f():\n    if x:\n        pass\n  y = 1\n"},
      {"x = 1\n  y = 2\n"},
      // The missing block after each kind of header.
      {"class A:\n"},
      {"@d\ndef f():\nx\n"},
      {"async def f():\n"},
      {"if x:\n    pass\nelif y:\nz\n"},
      {"if x:\n    pass\nelse:\nz\n"},
      {"while x:\nz\n"},
      {"while x:\n    pass\nelse:\n"},
      {"for x in y:\n    pass\nelse:\nz\n"},
      {"async def f():\n    async for x in y:\n    z\n"},
      {"with a:\nz\n"},
      {"async def f():\n    async with a:\n\n    z\n"},
      {"try:\nx\n"},
      {"try:\n    pass\nexcept E:\nz\n"},
      {"try:\n    pass\nexcept* E:\nz\n"},
      {"try:\n    pass\nexcept E:\n    pass\nelse:\nz\n"},
      {"try:\n    pass\nfinally:\nz\n"},
      {"match x:\ncase 1: pass\n"},
      {"match x:\n    case 1:\n    pass\n"},
      {"class A\n    pass\n"},
      {"while x\n    pass\n"},
      {"for x in y\n    pass\n"},
      {"with a as b\n    pass\n"},
      {"try:\n    pass\nexcept E\n    pass\n"},
      {"match x:\n    case 1\n        pass\n"},
      // Simple statements.
      {"x = 1;\n"},
      {"x = 1;;\n"},
      {"a = b = yield c\n"},
      {"x: int\n(x): int = 1\nx.y: int\nx[0]: int = yield\n"},
      {"a, b: int\n"},
      {"[a]: int\n"},
      {"*a: int\n", kOtherMessage},
      {"a, b: )\n"},
      {"1 += 2\n"},
      {"f() += 2\n"},
      {"x += yield\nx @= y\nx //= y\nx **= y\nx >>= y\n"},
      {"from . import x\nfrom .. import x\nfrom ... import x\nfrom .... import x\nfrom .a.b import (c as d, e,)\n"},
      {"from import x\n"},
      {"from m import a, b,\n"},
      {"from m import (a b)\n"},
      {"from m import *\nimport a.b as c, d\n"},
      {"import a.\n"},
      {"del a, b,\ndel (a), [b, c.d], e[0]\n"},
      {"del f()\n"},
      {"del (*a,)\n"},
      {"del [a, [*b]]\n"},
      {"raise\nraise E\nraise E from F\n"},
      {"raise from x\n"},
      {"return *a, b\n"},
      {"global a, b\nnonlocal c\n"},
      {"global a,\n"},
      {"assert x, 'm'\n"},
      {"type X = int\ntype Y[T] = list[T]\ntype = 1\ntype(x)\ntype.x = 1\n"},
      {"type X\n"},
      {"match = 1\nmatch.x = 1\nmatch: int = 1\nmatch, a = b\nmatch(x)\nmatch[x] = 1\nmatch -x\nmatch += 1\n"},
      {"case = 1\n_ = 2\n"},
      // Type parameters, with the defaults of 3.13 on.
      {"class A[T, *Ts, **P]: pass\n"},
      {"def f[T: (int, str)](x): pass\n"},
      {"type X[T,] = list[T]\n"},
      {"def f[T: int = str](): pass\n"},
      {"class A[*Ts = *tuple[int]]: pass\n"},
      {"type X[**P = [int, str], T = int] = P\n"},
      {"class A[T = int, U]: pass\n"},
      {"class A[]: pass\n"},
      {"class A[1]: pass\n"},
      {"def f[T](): pass\ndef g[match, case, type](): pass\n"},
      // With statements.
      {"with a, b as c: pass\n"},
      {"with (a, b): pass\n"},
      {"with (a, b) as c: pass\n"},
      {"with (a as b, c as d,): pass\n"},
      {"with (a): pass\n"},
      {"with (): pass\n"},
      {"with (yield): pass\n"},
      {"with (a, b) as c, d: pass\n"},
      {"with (a as b) as c: pass\n"},
      {"with a\n"},
      {"with a as b.c, d[0] as (e, *f): pass\n"},
      // Try statements.
      {"try:\n    pass\nexcept E as e:\n    pass\nexcept (A, B):\n    pass\nexcept:\n    pass\nelse:\n    pass\n"
       "finally:\n    pass\n"},
      {"try:\n    pass\nfinally:\n    pass\n"},
      {"try x\n"},
      {"try:\n    pass\nx = 1\n"},
      {"try:\n    pass\nelse:\n    pass\n", kOtherMessage},
      {"try:\n    pass\nelse:\n    pass\nfinally:\n    pass\n"},
      {"def f():\n    try:\n        pass\n    else:\n        pass\n    finally:\n        pass\n"},
      {"try:\n    pass\nexcept* E:\n    pass\nexcept* (F, G) as g:\n    pass\n"},
      {"try:\n    pass\nexcept E:\n    pass\nexcept* F:\n    pass\n"},
      {"try:\n    pass\nexcept* F:\n    pass\nexcept E:\n    pass\n"},
      {"try:\n    pass\nexcept E:\n    pass\nexcept E:\n    pass\nexcept* F:\n    pass\n"},
      {"try:\n    pass\nexcept:\n    pass\nexcept* F:\n    pass\n"},
      {"try:\n    pass\nexcept*:\n    pass\n"},
      {"try:\n    pass\nexcept* E:\n    pass\nexcept*:\n    pass\n"},
      {"try:\n    pass\nexcept:\n    pass\nexcept E:\n    pass\n"},
      {"try:\n    pass\nexcept A, B:\n    pass\n"},
      {"try:\n    pass\nexcept A, B,:\n    pass\n"},
      {"try:\n    pass\nexcept A, {k: v}:\n    pass\n"},
      {"try:\n    pass\nexcept* A, B:\n    pass\n"},
      {"try:\n    pass\nexcept A, B as e:\n    pass\n"},
      {"try:\n    pass\nexcept A,:\n    pass\n"},
      {"try:\n    pass\nexcept A, (B as e):\n    pass\n"},
      {"try:\n    pass\nexcept A, B as e:\n    pass\n"},
      {"try:\n    pass\nexcept A, B as e.f:\n    pass\n"},
      {"try:\n    pass\nexcept A, B c:\n    pass\n"},
      {"try:\n    pass\nexcept A, [B as e]:\n    pass\n"},
      {"try:\n    pass\nexcept E as e.x:\n    pass\n"},
      {"try:\n    pass\nexcept* E as e[0]:\n    pass\n"},
      {"try:\n    pass\nexcept E\n    pass\n"},
      {"try:\n    pass\nfinally\n    pass\n"},
      {"try:\n    pass\nexcept E:\n    pass\nelse\n    pass\n"},
      // Match statements and patterns.
      {"match x:\n    case 1:\n        pass\n    case 'a' 'b':\n        pass\n    case b'x':\n        pass\n"},
      {"match a, b:\n    case 1, 2:\n        pass\n    case 1, 2,:\n        pass\n    case a, if a:\n        pass\n"},
      {"match *a, b:\n    case [*r]:\n        pass\n"},
      {"match a,:\n    case _:\n        pass\n"},
      {"match *a:\n    case 1:\n        pass\n"},
      {"match x: pass\n"},
      {"match x:\ny\n"},
      {"match x:\n    y = 1\n"},
      {"match x:\n    case 1:\n        pass\n    y = 1\n"},
      {"match x:\n    case (1):\n        pass\n    case (1,):\n        pass\n    case [1]:\n        pass\n"
       "    case ():\n        pass\n    case []:\n        pass\n"},
      {"match x:\n    case (*a, b):\n        pass\n    case [*_, x]:\n        pass\n"},
      {"match x:\n    case *rest:\n        pass\n"},
      {"match x:\n    case *r if r:\n        pass\n"},
      {"match x:\n    case (*a):\n        pass\n"},
      {"match x:\n    case [(*a)]:\n        pass\n"},
      {"match x:\n    case None | True | False:\n        pass\n"},
      {"match x:\n    case -1:\n        pass\n    case 1 + 2j:\n        pass\n    case -1.5 - 2j:\n        pass\n"
       "    case 0x10 | 1_0 | -0j:\n        pass\n"},
      {"match x:\n    case 1 + 2:\n        pass\n"},
      {"match x:\n    case 1j + 2j:\n        pass\n"},
      {"match x:\n    case -1j + 2j:\n        pass\n"},
      {"match x:\n    case -1 - -2j:\n        pass\n"},
      {"match x:\n    case 1 +:\n        pass\n"},
      {"match x:\n    case --1:\n        pass\n"},
      {"match x:\n    case a.b:\n        pass\n    case a.b.c():\n        pass\n    case P(1, y=2):\n        pass\n"},
      {"match x:\n    case P(y=2, 1):\n        pass\n"},
      {"match x:\n    case P(y=2, 1, z=3):\n        pass\n"},
      {"match x:\n    case P(*a):\n        pass\n"},
      {"match x:\n    case P(match=1, case=2, _=3):\n        pass\n"},
      {"match x:\n    case {1: x, 'k': y, None: z, -1: w, 1+2j: v, a.b: u, **rest}:\n        pass\n"},
      {"match x:\n    case {**rest,}:\n        pass\n    case {'a': 1, **rest,}:\n        pass\n    case {}:\n        pass\n"},
      {"match x:\n    case {**a, **b}:\n        pass\n"},
      {"match x:\n    case {**a, 'k': 1}:\n        pass\n"},
      {"match x:\n    case {**_}:\n        pass\n"},
      {"match x:\n    case {k: v}:\n        pass\n"},
      {"match x:\n    case {1 + 2: v}:\n        pass\n"},
      {"match x:\n    case {'a': 1 'b': 2}:\n        pass\n"},
      {"match x:\n    case f'x{y}':\n        pass\n    case {f'k': v}:\n        pass\n"},
      {"match x:\n    case t'x{y}':\n        pass\n    case {t'k': v}:\n        pass\n"},
      {"match t'x{y}', f'z':\n    case 1:\n        pass\n"},
      {"match x:\n    case 1 | 2 as y:\n        pass\n    case (a | b) as c:\n        pass\n"},
      {"match x:\n    case x as _:\n        pass\n", kOtherMessage},
      {"match x:\n    case 1 as y | 2:\n        pass\n"},
      {"match x:\n    case _ if (y := 1):\n        pass\n    case _:\n        pass\n"},
      {"match x:\n    case if:\n        pass\n"},
      {"match x:\n    case [1 2]:\n        pass\n"},
      {"match x:\n    case *a.b, c:\n        pass\n"},
      {"match x:\n    case _.x:\n        pass\n"},
      {"match x:\n    case _(y):\n        pass\n"},
      {"match x:\n    case {_.x: 1}:\n        pass\n    case a._:\n        pass\n"},
      {"match x:\n    case 1:\n    pass\n"},
      {"match x:\n    case 1\n        pass\n"},
      {"match x:\n    case 1:\n        match y:\n            case 2:\n                pass\n"},
      // The second-pass messages of statements: each tier's own wording and place.
      {"import\n"},
      {"import"},
      {"import #c\n"},
      {"from x import\n"},
      {"from . import #c\n"},
      {"import a from b\n"},
      {"import a.b, c from d as e\n"},
      {"import a as c from b\n"},
      {"import a as b.c\n"},
      {"from x import a as 1\n"},
      {"from x import (a as b.c)\n"},
      {"type A[] = int\n"},
      {"def f[](): pass\n"},
      {"def f[*T: int](): pass\n"},
      {"def f[*T: (int, str)](): pass\n"},
      {"class A[**P: int]: pass\n"},
      {"type A[*T: int] = 1\n"},
      {"type None\n"},
      {"match x\n  case 1: pass\n"},
      {"match x, y\n"},
      {"with (a as b)\n  pass\n"},
      {"with (a, b as c,)\n  pass\n"},
      {"with (a)\n  pass\n"},
      {"with (a as 1):\n  pass\n"},
      {"with (a, b as f()):\n  pass\n"},
      {"with (a as b, c as [d, 1]):\n  pass\n"},
      {"with (a as b) as c:\n  pass\n"},
      {"with (a as b).c:\n  pass\n"},
      {"try:\n  pass\nexcept\n  pass\n"},
      {"try:\n  pass\nexcept "},
      {"try:\n  pass\nexcept A as b\n  pass\n"},
      {"try:\n  pass\nexcept A as async:\n  pass\n"},
      {"match x:\n  case 1 as _: pass\n", kOtherMessage},
      {"match x:\n  case 1 as 1+2: pass\n"},
      {"match x:\n  case 1 as (a): pass\n"},
      {"match x:\n  case 1 as [a]: pass\n"},
      {"match x:\n  case 1 as None: pass\n"},
      {"match x:\n  case 1 as a.b: pass\n"},
      {"match x:\n  case 1 as a[0]: pass\n"},
      {"match x:\n  case 1 as a.b[0]: pass\n"},
      {"match x:\n  case 1 as f(): pass\n"},
      {"match x:\n  case 1 as a.b if x: pass\n"},
      {"match x:\n  case 1 as lambda: 1: pass\n"},
      {"match x:\n  case 1 as a b: pass\n"},
      {"(()): int\n", kOtherMessage},
      {"((a, b)): int\n", kOtherMessage},
      {"(f()): int\n", kOtherMessage},
      {"del *x\n"},
      {"del x, *y\n"},
      {"del x, f(), *y\n"},
      {"del (a, [*b])\n"},
      {"del x y\n"},
      {"yield = 1\n"},
      {"x = yield = 1\n"},
      {"x = yield from a = 1\n"},
      {"x() += \n"},
      {"x() +="},
      {"x() += 1\n"},
      {"'s' *= [\n"},
      {"f() += (1,\n  2"},
      {"w = f() = \n"},
      {"w = f() =\n"},
      {"a = (b) = \n"},
      {"match y:\n case e(e=v,v,"},
      {"match y:\n case e(e=v,v,w)"},
      // Headers, clauses, patterns and type parameters refused in many ways.
      {"for x in range(3)\n    pass\n"},
      {"while x\n  pass\n"},
      {"class A\n  pass\n"},
      {"def f()\n  pass\n"},
      {"def f() -> int\n  pass\n"},
      {"async def f():\n  async with (a as b)\n    pass\n"},
      {"with a as b, c as d\n  pass\n"},
      {"try:\n  pass\nfinally\n  pass\n"},
      {"try\n  pass\n"},
      {"for x in y, z\n  pass\n"},
      {"match x:\n  case 1 if y\n    pass\n"},
      {"if x:\n  pass\nelif y\n  pass\n"},
      {"global x,\n"},
      {"from . import (a, b\n"},
      {"from x import a,\n"},
      {"from x import *, a\n"},
      {"import a as\n"},
      {"raise x from\n"},
      {"assert\n"},
      {"del\n"},
      {"type X = \n"},
      {"match x:\n  case *a:\n    pass\n"},
      {"match x:\n  case {**a, **b}:\n    pass\n"},
      {"match x:\n  case {**a, 1: b}:\n    pass\n"},
      {"class A[T: *int]: pass\n"},
      {"def f[**P = 1](): pass\n"},
      {"match x:\n  case a b:\n    pass\n"},
      {"match x:\n  case 1:\n    pass\n  case\n"},
      {"match x:\n  case -x:\n    pass\n"},
      {"match x:\n  case 1 + 1:\n    pass\n"},
      {"match x:\n  case f(a=1, a=2):\n    pass\n"},
      {"match x:\n  case {a: 1}:\n    pass\n"},
      {"with a as 1:\n  pass\n"},
      {"for 1 in x:\n  pass\n"},
      {"for x in *a, *b:\n  pass\n"},
      {"def f(a, a): pass\n"},
      {"if x:\npass\nelse:\n  pass\n"},
      {"try:\n  pass\nexcept* A:\n  pass\nexcept B:\n  pass\n"},
      {"try:\n  pass\nexcept:\n  pass\nexcept A:\n  pass\n"},
      {"class A(b=1, c):\n  pass\n"},
      {"@x = 1\ndef f(): pass\n"},
      {"@\ndef f(): pass\n"},
      {"nonlocal\n"},
      {"x: int = 1 = 2\n"},
      {"x: *a\n"},
      {"async = 1\n"},
      {"match x:\n  case 1:\n  pass\n"},
      {"elif x:\n  pass\n"},
      {"else:\n  pass\n"},
      {"except:\n  pass\n"},
      {"finally:\n  pass\n"},
      {"case 1:\n  pass\n"},
      {"match x:\n  case {**_}:\n    pass\n"},
      {"match x:\n  case {**a, }:\n    pass\n"},
      {"match x:\n  case [*a, *b]:\n    pass\n"},
      {"match x:\n  case (*a, *b):\n    pass\n"},
      {"match x:\n  case a.b():\n    pass\n"},
      {"match x:\n  case f(*a):\n    pass\n"},
      {"match x:\n  case f(**a):\n    pass\n"},
      {"match x:\n  case f(a=*b):\n    pass\n"},
      {"match x:\n  case 1j + 1:\n    pass\n"},
      {"match x:\n  case -1 - 1j:\n    pass\n"},
      {"match x:\n  case 1 + 1j + 1j:\n    pass\n"},
      {"match x:\n  case f'{x}':\n    pass\n"},
      {"match x:\n  case {1: *a}:\n    pass\n"},
      {"match x:\n  case {f(): 1}:\n    pass\n"},
      {"match x:\n  case (a as b) as c:\n    pass\n"},
      {"match x:\n  case a as b as c:\n    pass\n"},
      {"match x:\n  case *a | b:\n    pass\n"},
      {"match x:\n  case 1, *_:\n    pass\n"},
      {"match *x:\n  case 1: pass\n"},
      {"match x,:\n  case 1: pass\n"},
      {"match x:\n case 1: pass\n case 2 pass\n"},
      {"match x:\n  case {'a': 1, 'a': 2}:\n    pass\n"},
      {"match x:\n  case f(a, b=1, c):\n    pass\n"},
      {"match x:\n  case f(a=1, b):\n    pass\n"},
      {"match x:\n  case [a, b=1]:\n    pass\n"},
      {"match x:\n  case a := 1:\n    pass\n"},
      {"match x:\n  case (1 if x else 2):\n    pass\n"},
      {"match x:\n  case {1, 2}:\n    pass\n"},
      {"match x:\n  case not 1:\n    pass\n"},
      {"match x:\n  case x.y as z | w:\n    pass\n"},
      {"def f[T = int, *Ts = *a, **P = [int]](): pass\n"},
      {"def f[T: (int) = 1](): pass\n"},
      {"type A[T, *Ts, **P, T] = 1\n"},
      {"class A[T,,]: pass\n"},
      {"class A[T,]: pass\n"},
      {"class A[,]: pass\n"},
      {"class A[*]: pass\n"},
      {"class A[**]: pass\n"},
      {"class A[T=]: pass\n"},
      {"class A[T:]: pass\n"},
      {"def f[T](x: T) -> T: pass\n"},
      {"type X[T] = lambda: T\n"},
      {"type X = yield\n"},
      {"type X = *a\n"},
      {"type X = a := 1\n"},
      {"def f(:\n  pass\n"},
      {"def f(a b): pass\n"},
      {"def f(a=1, b): pass\n"},
      {"def f() -> : pass\n"},
      {"def f() -> int pass\n"},
      {"def f[T](): -> int\n"},
      {"async def f() -> int\n  pass\n"},
      {"class A(:\n  pass\n"},
      {"class A(B) C:\n  pass\n"},
      {"class A[T](B\n  pass\n"},
      {"@d\n@\ndef f(): pass\n"},
      {"@d\nclass A: pass\n@e\nx = 1\n"},
      {"@d\nasync x\n"},
      {"@d\nasync def f(): pass\n@e\nasync for x in y: pass\n"},
      {"if x:\n  pass\n else:\n  pass\n"},
      {"if x:\n    pass\n  elif y:\n    pass\n"},
      {"if x: pass\nelse: pass\nelse: pass\n"},
      {"if x:\n  pass\nelif:\n  pass\n"},
      {"while:\n  pass\n"},
      {"for in x:\n  pass\n"},
      {"for x in:\n  pass\n"},
      {"for x, in y: pass\n"},
      {"for (x, y) in z: pass\nfor [x] in z: pass\n"},
      {"for x in y if z: pass\n"},
      {"with: pass\n"},
      {"with a,: pass\n"},
      {"with (a,): pass\n"},
      {"with (a, b,) as c: pass\n"},
      {"with ( ): pass\n"},
      {"async with a: pass\n"},
      {"async for x in y: pass\n"},
      {"def f():\n  async with a: pass\n"},
      {"return x\n"},
      {"yield x\n"},
      {"try:\n  pass\nexcept A as b.c:\n  pass\n"},
      {"try:\n  pass\nexcept A as (b):\n  pass\n"},
      {"try:\n  pass\nexcept (A, B) as c, d:\n  pass\n"},
      {"try:\n  pass\nexcept A B:\n  pass\n"},
      {"try:\n  pass\nexcept* (A, B):\n  pass\nelse:\n  pass\nfinally:\n  pass\n"},
      {"try:\n  pass\nfinally:\n  pass\nexcept:\n  pass\n"},
      {"try:\n  pass\nexcept:\n  pass\nelse:\n  pass\nelse:\n  pass\n"},
      {"try: pass\nexcept: pass\n"},
      {"try: pass\n"},
      {"try:\n  pass\nelse:\n  pass\nexcept:\n  pass\n", kOtherMessage},
      // Stray indentation, soft keywords used as names, and simple statements
      // followed by something else.
      {"try:\n  pass\n    x\n"},
      {"if x:\n  pass\n    y\n"},
      {"match x:\n  case 1:\n    pass\n      case 2:\n        pass\n"},
      {"match x:\n    case 1: pass\n        case 2: pass\n"},
      {"def f():\n  return\n    x\n"},
      {"class A:\n  x = 1\n      y = 2\n"},
      {"@d\n  def f(): pass\n"},
      {"if x:\n    pass\n  \n    y\n"},
      {"for x in y:\n    pass\nelse:\n        pass\n    z\n"},
      {"match x:\n      case 1: pass\n"},
      {"  x = 1\n"},
      {"if x:\n\ty\n        z\n"},
      {"with a:\n  pass\n   b\n"},
      {"try:\n  pass\nexcept:\n    x\n  y\n"},
      {"match x:\n  pass\n"},
      {"match x:\n  case 1: pass\n  x = 1\n"},
      {"match x:\n"},
      {"match x:"},
      {"match(x)\nmatch = 1\nmatch.x\nmatch[x]\n"},
      {"match x y:\n  case 1: pass\n"},
      {"match -x:\n  case 1: pass\n"},
      {"match not x:\n  case 1: pass\n"},
      {"match lambda: 1:\n  case 1: pass\n"},
      {"match x if y else z:\n  case 1: pass\n"},
      {"match x := 1:\n  case 1: pass\n"},
      {"match yield x:\n  case 1: pass\n"},
      {"match *x, y:\n  case 1: pass\n"},
      {"case = 1\ncase(x)\n"},
      {"match x:\n  case 1: pass\n  case _: pass\n  case 2: pass\n"},
      {"match x:\n  case y: pass\n  case 2: pass\n"},
      {"type = 1\ntype(x)\ntype.x\n"},
      {"type x\n"},
      {"type x[T]\n"},
      {"type x[T] =\n"},
      {"print 1\n"},
      {"exec 'x'\n"},
      {"print(1) 2\n"},
      {"x = 1 2\n"},
      {"x += 1 2\n"},
      {"x: int 2\n"},
      {"del x 2\n"},
      {"assert x y\n"},
      {"raise x y\n"},
      {"return x y\n"},
      {"global x y\n"},
      {"import a b\n"},
      {"from a import b c\n"},
      {"from a import (b c)\n"},
      {"from a import b as c d\n"},
      {"x = (1, 2\ny = 3\n"},
      // Errors on the Dedent that ends a block: reported at its column, or
      // after the last line at the end of the text.
      {"if a:\n    if b:\n"},
      {"if a:\n    if b:"},
      {"if a:\n    if b:\n    "},
      {"if a:\n    try:\n        pass\n"},
      {"if a:\n    if b:\n        pass\n    else:"},
      {"if a:\n    if b:\n        # c\n"},
      {"if a:\n    try:\n        x\n\n    # c\n"},
      {"if a:\n    if b:\n        if c:\n    x\n"},
      {"if a:\n    if b:\n        \x0cx\n"},
      {"if a:\n    try:\n        pass\n    x\n"},
      {"if a:\n  try:\n    try:\n      pass\n  x\n"},
      {"if a:\n    match x:\n    y\n"},
      {"if a:\n  if b:\n    try:\n      pass\n  else:\n    pass\n"},
  };
  return all;
}

// A flat JSON object of one record line: strings, numbers and booleans.
std::map<std::string, std::string> parse_record(const std::string& line) {
  std::map<std::string, std::string> out;
  // A single cursor shared by all three lambdas, which advance it in turn.
  std::size_t i = 0;
  // Separators are skipped without checking their order. Skipping the `{` and commas or colons
  // between tokens is enough to land on the next key or value.
  auto skip = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == ',' || line[i] == ':' || line[i] == '{')) ++i;
  };
  auto append_utf8 = [](std::string& s, unsigned cp) {
    if (cp < 0x80) {
      s += static_cast<char>(cp);
    } else if (cp < 0x800) {
      s += static_cast<char>(0xC0 | (cp >> 6));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      s += static_cast<char>(0xE0 | (cp >> 12));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // Code points from 0x10000 up, which can only come from a surrogate pair joined by
      // `read_string`, take four bytes.
      s += static_cast<char>(0xF0 | (cp >> 18));
      s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  // Must be called with `i` on an opening quote. It returns the unescaped text and leaves `i` just
  // past the closing quote. An unescaped quote always ends the string, so escaped quotes go
  // through the switch below.
  auto read_string = [&] {
    std::string s;
    ++i;  // opening quote
    while (i < line.size() && line[i] != '"') {
      if (line[i] != '\\') {
        s += line[i++];
        continue;
      }
      const char e = line[i + 1];
      i += 2;
      switch (e) {
        case 'n': s += '\n'; break;
        case 'r': s += '\r'; break;
        case 't': s += '\t'; break;
        case 'u': {
          unsigned cp = std::stoul(line.substr(i, 4), nullptr, 16);
          i += 4;
          if (cp >= 0xD800 && cp < 0xDC00 && line.compare(i, 2, "\\u") == 0) {
            const unsigned lo = std::stoul(line.substr(i + 2, 4), nullptr, 16);
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            i += 6;
          }
          append_utf8(s, cp);
          break;
        }
        // Any other escaped character is kept as itself. This covers `\"`, `\\` and `\/`.
        default: s += e;
      }
    }
    ++i;  // closing quote
    return s;
  };
  // Reads key/value pairs until the next token after the separators is not a quote. That is
  // normally the closing `}` or the end of the line.
  for (;;) {
    skip();
    if (i >= line.size() || line[i] != '"') break;
    std::string key = read_string();
    skip();
    std::string value;
    // A quoted value is unescaped. Otherwise the raw characters up to the next comma or closing
    // brace are taken, which is how `true`, `false` and line numbers arrive as text.
    if (i < line.size() && line[i] == '"') {
      value = read_string();
    } else {
      while (i < line.size() && line[i] != ',' && line[i] != '}') value += line[i++];
    }
    // If a key repeats, its last value wins.
    out[key] = value;
  }
  return out;
}

// One map per non-empty line, in file order. If the file is missing or unreadable the vector is
// empty, and the size assertions in `run_tier` then fail.
std::vector<std::map<std::string, std::string>> read_records(const fs::path& path) {
  std::vector<std::map<std::string, std::string>> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) out.push_back(parse_record(line));
  }
  return out;
}

// Runs every kept program through both sides for one minor version and compares the results record
// by record. Each program is written to its own file and listed by path in `list`. Both tools read
// that list and must write one JSON line per listed file, in the same order.
void run_tier(int minor) {
  // Each tier works in its own directory, so the three tests do not overwrite each other's files.
  const fs::path dir = fs::path(QM_BINARY_DIR) / "statements_differential" / std::to_string(minor);
  fs::create_directories(dir);
  const fs::path list = dir / "list";
  {
    std::ofstream l(list);
    for (std::size_t i = 0; i < cases().size(); ++i) {
      const fs::path file = dir / ("case" + std::to_string(i) + ".py");
      // The temporary stream is destroyed at the end of this statement, which writes each file
      // before the next one. Binary mode keeps the source bytes exact, so line and column offsets
      // mean the same on both sides.
      std::ofstream(file, std::ios::binary) << cases()[i].source;
      l << file.string() << "\n";
    }
  }
  const fs::path driver = fs::path(QM_BINARY_DIR) / "tests" / "conformance" / "frontend_dump";
  // The case files are already written at this point. `GTEST_SKIP` returns from `run_tier` and
  // marks the calling test as skipped rather than failed.
  if (!fs::exists(driver)) GTEST_SKIP() << "frontend_dump is not built";
  const fs::path oracle = fs::path(QM_SOURCE_DIR) / "tools" / "conformance" / "oracle.py";
  const std::string m = std::to_string(minor);
  // The interpreter side runs the oracle under `QM_PYREF` for the chosen minor version. The oracle
  // is given the output path after `--files`, followed by the list.
  const std::string theirs_cmd = std::string(QM_PYREF) + " --minor " + m + " " + oracle.string() + " --files " +
                                 (dir / "theirs.jsonl").string() + " " + list.string();
  // The front end writes to standard output. The shell that `std::system` starts redirects it into
  // `ours.jsonl`.
  const std::string ours_cmd =
      driver.string() + " --minor " + m + " --list " + list.string() + " > " + (dir / "ours.jsonl").string();
  // Both commands must exit with status 0. On failure the command line is printed, and the
  // `ASSERT` returns from `run_tier`, so no stale `.jsonl` files are compared.
  ASSERT_EQ(std::system(theirs_cmd.c_str()), 0) << theirs_cmd;
  ASSERT_EQ(std::system(ours_cmd.c_str()), 0) << ours_cmd;
  const auto theirs = read_records(dir / "theirs.jsonl");
  const auto ours = read_records(dir / "ours.jsonl");
  // Records are paired by position, so a tool that drops or adds a line would misalign every later
  // case. The counts are therefore checked before any comparison.
  ASSERT_EQ(theirs.size(), cases().size());
  ASSERT_EQ(ours.size(), cases().size());
  for (std::size_t i = 0; i < cases().size(); ++i) {
    const Case& c = cases()[i];
    const auto& t = theirs[i];
    const auto& o = ours[i];
    // Every failure below is labelled with the tier, the filtered case index (which matches
    // `caseN.py`) and the full program source.
    SCOPED_TRACE("3." + m + " case " + std::to_string(i) + ":\n" + c.source);
    // A `skip` field from the interpreter stops this tier's comparison at that case.
    ASSERT_EQ(t.count("skip"), 0u);
    // Acceptance must agree first. On a mismatch, whichever side refused shows its message, and
    // the other shows "parses". `at()` throws if a record lacks `ok`, which also fails the test.
    ASSERT_EQ(o.at("ok"), t.at("ok")) << "interpreter: " << (t.count("msg") ? t.at("msg") : "parses")
                                      << "\nours: " << (o.count("msg") ? o.at("msg") : "parses");
    // When both accept, the plain tree dump and the dump with positions must both match exactly.
    if (t.at("ok") == "true") {
      EXPECT_EQ(o.at("dump"), t.at("dump"));
      EXPECT_EQ(o.at("posdump"), t.at("posdump"));
    } else if (c.same_message) {
      EXPECT_EQ(o.at("msg"), t.at("msg"));
      EXPECT_EQ(o.at("lineno"), t.at("lineno"));
      EXPECT_EQ(o.at("offset"), t.at("offset"));
    }
  }
}

// One test per supported minor version, each running the same programs against that version's
// interpreter and grammar tier.
TEST(StatementsDifferential, Python312) { run_tier(12); }
TEST(StatementsDifferential, Python313) { run_tier(13); }
TEST(StatementsDifferential, Python314) { run_tier(14); }

}  // namespace
