"""Writes a corpus of scope-heavy programs for the symbol-table conformance test.

  symtable_corpus.py --out BUNDLE [--count N] [--seed S]

The bundle holds records of "<byte length> <name>\\n" followed by the program's
UTF-8 text (the format of frontend_dump --bundle and symtable_oracle.py
--bundle). It starts with fixed programs, one per form the symbol table treats
specially, and goes on with N programs built at random from a seed: nested
functions, classes, lambdas and comprehensions, global and nonlocal (valid and
misused), assignment expressions, private names, generics with bounds,
constraints and defaults, type aliases, annotations with and without the
annotations future import, conditional annotations, __class__ and super,
match captures, except-as, del, imports and star imports, async
comprehensions. The same seed gives the same corpus.
"""

import argparse
import random

FIXED = [
    "import os\ndef f(a):\n    return [x for x in a]\n",
    "class C:\n    def m(self):\n        return super().m()\n",
    "class C:\n    x = [__class__ for _ in range(3)]\n",
    "class C:\n    x = [__classdict__ for _ in range(3)]\n",
    "class C:\n    def f(self):\n        return [__class__ for _ in y]\n",
    "class C:\n    if a:\n        x: int\n    y: str\n",
    "x: int\nclass C:\n    y: int = 1\n    def f(self, a: int) -> str:\n        z: T = 1\n",
    "from __future__ import annotations\nx: int\nclass C:\n    y: int\n    def f(self, a: A) -> R: pass\n",
    "def f[T: int, *Ts, **P](x: T = 1, *, k=2) -> T: pass\n",
    "class C[T: (int, str)]:\n    def m[U](self, u: U) -> T: return __x\n",
    "class D:\n    class C[T]:\n        __y = 1\n    __z = 2\n",
    "class C:\n    type A[T] = list[T]\n    type B = C\n",
    "def f[T = int, *Ts = *tuple[int], **P = [int]](): pass\n",
    "class C:\n    def f[T: __class__](self): pass\n",
    "def f():\n    x = 1\n    def g():\n        global x\n        def h():\n            nonlocal x\n",
    "def f():\n    def g():\n        nonlocal y\n    nonlocal x\n",
    "nonlocal x\n",
    "class C:\n    nonlocal x\n",
    "def f():\n    global x\n    nonlocal x\n",
    "def f(x):\n    global x\n",
    "def f():\n    x = 1\n    global x\n",
    "def f():\n    print(x)\n    nonlocal x\n",
    "def f():\n    x: int\n    global x\n",
    "def f():\n    global x\n    x: int = 1\n",
    "def f[T]():\n    nonlocal T\n",
    "def f():\n    return [(y := 1) for x in a]\n",
    "[(y := 1) for x in a]\n",
    "[(x := 1) for x in a]\n",
    "[i for i in (j := a)]\n",
    "class C:\n    [(y := 1) for x in a]\n",
    "class C:\n    def f(self):\n        return [(y := 1) for x in a]\n",
    "def f():\n    [[(y := x) for x in a] for b in c]\n",
    "def f():\n    [(y := 1) for y in a]\n",
    "def f():\n    [x for x in a if (x := 1)]\n",
    "def f():\n    global y\n    [y for x in a for y in (z := 1)]\n",
    "def f():\n    [[y for y in x] for x in (y := a)]\n",
    "(yield x for x in a)\n",
    "[(yield) for x in a]\n",
    "{(yield) for x in a}\n",
    "{x: (yield) for x in a}\n",
    "async def f():\n    return [await x async for x in a]\n",
    "def f():\n    return (await x for x in a)\n",
    "def f():\n    try:\n        pass\n    except E as e:\n        a = 1\n    else:\n        b = 1\n",
    "match x:\n    case [a, *b, {'k': c, **d}] if e:\n        f = 1\n    case C(p, q=r) | D(p, q=r):\n        pass\n    case g as h:\n        pass\n",
    "def f():\n    from os import *\n",
    "from os import *\nimport a.b.c\nimport a.b as d\n",
    "def f():\n    import a.b.c\n    del a\n",
    "class __C:\n    __x = 1\n    def __m(self, __a):\n        return self.__x\n",
    "class __:\n    __x = 1\n",
    "def f(a, a): pass\n",
    "lambda a, a: 1\n",
    "def f[T, T](): pass\n",
    "def f[__classdict__](): pass\n",
    "class C:\n    def f[T](self, x: T) -> T: pass\n",
    "class C:\n    x: [y for y in z]\n",
    "class C:\n    def f(self, x: (lambda: 1)): pass\n",
    "def f[T: (yield)](): pass\n",
    "def f[T: (x := 1)](): pass\n",
    "type A = (yield)\n",
    "type A = await x\n",
    "type A[T: [y for y in (x := 1)]] = T\n",
    "def f[T](x = (yield)): pass\n",
    "class C[T]((x := 1)): pass\n",
    "x: (yield)\n",
    "def f(x: (yield)): pass\n",
    "def f() -> (await x): pass\n",
    "from __future__ import annotations\ndef f(x: (yield)): pass\n",
    "from __future__ import braces\n",
    "from __future__ import spam\n",
    "import os; from __future__ import annotations\n",
    "'doc'\nfrom __future__ import annotations\nx: y\n",
    "b'doc'\nfrom __future__ import annotations\n",
    "def f():\n    x = 1\n    class C:\n        x = 2\n        def m(self):\n            return x\n",
    "def outer():\n    b = 1\n    a = 2\n    def mid():\n        def inner():\n            return b, a\n",
    "def f():\n    return [lambda: x for x in a]\n",
    "class C:\n    [lambda: __class__ for x in a]\n",
    "class C:\n    if a:\n        x: int\n    [__conditional_annotations__ for q in r]\n",
    "class C:\n    def f(self):\n        __conditional_annotations__\n",
    "def f():\n    super\n    def g():\n        super()\n",
    "with a as (b, c), d as e:\n    pass\nfor i, j in k:\n    del i\nwhile (n := 1):\n    pass\n",
    "async def f():\n    async with a as b:\n        async for c in d:\n            await e\n",
    "def f():\n    global __x\nclass C:\n    def g(self):\n        global __y\n        __y = 1\n",
    "def f():\n    [x for x in [y for y in z]]\n",
    "class C:\n    a = 1\n    b = [a for _ in range(3)]\n    c = (a for _ in range(3))\n",
    "def f():\n    x = 1\n    class C:\n        global x\n        def g(self):\n            nonlocal x\n",
    "def f():\n    def g():\n        x = [y for y in z]\n        return lambda: y\n",
    "def f():\n    y = 1\n    return [lambda: y for y in z]\n",
    "class C:\n    y = 1\n    z = [[y for _ in a] for _ in b]\n",
    "def f():\n    [(g := 1) for a in b]\n    def h():\n        return g\n",
    "t = f'{[x for x in y]}' + f'{(lambda: z)()}'\n",
    "class C[T: __x]:\n    pass\n",
    "class C:\n    def f[T: __x](self): pass\n",
    "class C[T]:\n    pass\ndef f(__a):\n    return __b\n",
    "class C:\n    type A = [x for x in y]\n",
    "class C:\n    type A = lambda: 1\n",
    "class C:\n    def f[T: [x for x in y]](self): pass\n",
    # await, async comprehensions and statements, late future imports (3.14 refuses them in the table)
    "await x\n",
    "def f():\n    await x\n",
    "async def f():\n    await x\n",
    "[await x for y in z]\n",
    "def f():\n    [await x for y in z]\n",
    "async def f():\n    [await x for y in z]\n",
    "async def f():\n    (await x for y in z)\n",
    "def f():\n    (await x for y in z)\n",
    "(await x for y in z)\n",
    "[x async for y in z]\n",
    "def f():\n    [x async for y in z]\n",
    "def f():\n    (x async for y in z)\n",
    "(x async for y in z)\n",
    "async def f():\n    [x async for y in z]\n",
    "async def f():\n    [[x async for y in z] for w in v]\n",
    "async def f():\n    ([x async for y in z] for w in v)\n",
    "def f():\n    ([x async for y in z] for w in v)\n",
    "def f():\n    [[x for y in z] async for w in v]\n",
    "class C:\n    await x\n",
    "lambda: await x\n",
    "async def f():\n    lambda: await x\n",
    "async def f():\n    class C:\n        await x\n",
    "yield x\n",
    "class C:\n    yield x\n",
    "def f():\n    return (yield)\n",
    "async def f():\n    yield from x\n",
    "async def f():\n    return 1\n    yield\n",
    "def f():\n    await x\n    nonlocal y\n",
    "def f():\n    nonlocal y\n    await x\n",
    "async def f():\n    def g():\n        await x\n",
    "def f():\n    [x for y in await z]\n",
    "async def f():\n    [x for y in await z]\n",
    "def f():\n    x = [y async for y in z]\n",
    "async def f():\n    x = {y: w async for y in z}\n",
    "def f[T: await x](): pass\n",
    "def f(x=await y): pass\n",
    "def f():\n    def g(x=await y): pass\n",
    "async def f():\n    def g(x=await y): pass\n",
    "async def f():\n    await (await x)\n",
    "async def f():\n    async with a: pass\n",
    "def f():\n    async with a: pass\n",
    "def f():\n    async for a in b: pass\n",
    "async with a: pass\n",
    "async for a in b: pass\n",
    "def f():\n    await [(yield) for x in a]\n",
    "def f():\n    await (lambda a, a: 1)\n",
    "def f():\n    async with (lambda a, a: 1): pass\n",
    "def f():\n    async for x in (lambda a, a: 1): pass\n",
    "def f():\n    [(lambda a, a: 1) async for x in y]\n",
    "def f():\n    [[x async for x in y] for z in w]\n",
    "lambda: [x async for x in y]\n",
    "async def f():\n    lambda: [x async for x in y]\n",
    "async def f():\n    class C:\n        [x async for x in y]\n",
    "async def f():\n    def g[T](): [x async for x in y]\n",
    "async def f[T]():\n    await x\n",
    "async def f():\n    [x for x in y if await z]\n",
    "def f():\n    [x async for x in y if (yield)]\n",
    "class C:\n    def f(self, x: (await y)): pass\n",
    "async def f():\n    x: (await y) = 1\n",
    "def f():\n    x: (await y) = 1\n",
    "async def f():\n    async for x in y:\n        await z\n",
    "def f():\n    async for x in y:\n        nonlocal q\n",
    "async def f():\n    (lambda: (x async for x in y))\n",
    "def f():\n    ({x: y async for x in y} for q in r)\n",
    "import os\nfrom __future__ import annotations\n",
    "import os\nfrom __future__ import spam\n",
    "'a'\n'b'\nfrom __future__ import annotations\n",
    "import os\nx = 1\nfrom __future__ import annotations\n",
    "def f():\n    from __future__ import annotations\n",
    "if x:\n    from __future__ import annotations\n",
    "import os\nfrom __future__ import annotations\nnonlocal x\n",
    "nonlocal x\nfrom __future__ import annotations\n",
    "from __future__ import annotations; import os; from __future__ import division\n",
    "from .__future__ import annotations\nimport os\nfrom .__future__ import spam\n",
    "f'doc'\nfrom __future__ import annotations\n",
    "def f(*, a=[x for x in y], b=lambda: c): pass\n",
    "@deco([x for x in y])\nclass C(Base, metaclass=M, **kw): pass\n",
    # lambdas and comprehensions in annotation scopes that see a class (3.12
    # refuses them; 3.13 and 3.14 build their scopes, and do not inline such
    # comprehensions)
    "class C:\n    x: Annotated[str, AfterValidator(lambda v: v.strip())]\n",
    "class C:\n    y = 1\n    x: [y for _ in z]\n    def f(self, a: (lambda: y)): pass\n",
    "def f():\n    a = 1\n    class C:\n        x: (lambda: a)\n        type T = [a for _ in b]\n",
    "class C:\n    def f[T](self, x: (lambda: T)): pass\n    type A[U] = [x for x in U]\n",
    "class C:\n    class D[T: [x for x in y]]: pass\n    def g[U = lambda: U](self): pass\n",
    "class C:\n    type A = [[z for z in y] for y in x]\n    type B = lambda: [w for w in v]\n",
    "class C:\n    type A = [__class__ for _ in x]\n    type B = [__classdict__ for _ in x]\n",
    "def f():\n    class C:\n        type A = [(lambda: q) for q in r]\n",
    "class C:\n    x: [(y := 1) for z in w]\n",
    "class C:\n    type A = [(y := 1) for z in w]\n",
    "class C:\n    x: [z async for z in w]\n",
    "class C:\n    type A = [y for y in z if (yield)]\n",
    "from __future__ import annotations\nclass C:\n    x: [y for y in z]\n    type A = lambda: 1\n",
    # __debug__, refused from 3.14 on by the table itself, in its walk order
    "__debug__ = 1\ndef f(a, a): pass\n",
    "def f(a, a): pass\n__debug__ = 1\n",
    "def f():\n    x: lambda __debug__: 1\n",
    "def f():\n    x: (1 for __debug__ in y)\n",
    "(__debug__): int\n(__debug__): int = 1\n",
    "del x.__debug__\n",
    "f(x=(await y), __debug__=1)\n",
    "f((await y), __debug__=1)\n",
    "class C((yield), __debug__=1): pass\n",
    "match x:\n    case C(__debug__, __debug__=1): pass\n",
    "match x:\n    case C(y=__debug__, __debug__=1): pass\n",
    "import a.b as __debug__\n",
    "def f():\n    global __debug__\n",
    # relative future imports (future imports only at 3.12)
    "from .__future__ import annotations\nx: (yield)\n",
    "from .__future__ import annotations\nfrom __future__ import division\n",
    "from .__future__ import spam\n",
    # annotations the interpreters never compile
    "def f():\n    x: g(a=1, a=2) = 1\n    y: [z async for z in w]\n",
    "x.y: (lambda: 1)\nclass C:\n    (z): [w for w in v]\n",
    # a late future import's names are bound (and refused) before its place is
    # (3.14)
    "def f():\n    from __future__ import *\n",
    "import os\nfrom __future__ import annotations as __debug__\n",
    "class C:\n    from __future__ import a, b as __debug__\n",
]

NAMES = ["x", "y", "z", "a", "__p", "__p", "__q__", "super", "__class__", "T", "self", "_"]
EXPRS = ["{n}", "{n}.attr", "{n}({n})", "{n} + {n}", "[{n} for {n} in {n}]", "{{{n} for {n} in {n} if {n}}}",
         "{{{n}: {n} for {n} in {n}}}", "({n} for {n} in {n})", "lambda {n}: {n}", "({n} := {n})",
         "[({n} := {n}) for {n} in {n}]", "[[{n} for {n} in {n}] for {n} in {n}]", "super().f()",
         "(lambda: [{n} for {n} in {n}])()", "f'{{{n}}}'", "[{n} async for {n} in {n}]", "await {n}",
         "(yield {n})"]


# Plain expressions, for annotations in class bodies more often than not:
# 3.12 refuses lambdas and comprehensions there, which would hide the rest of
# the program.
SIMPLE_EXPRS = ["{n}", "{n}.attr", "{n}[{n}]", "{n} | {n}"]


class Gen:
    def __init__(self, rng):
        self.rng = rng
        self.private = False

    def name(self):
        name = self.rng.choice(NAMES)
        while not self.private and name.startswith("__p"):
            name = self.rng.choice(NAMES)
        return name

    def simple_expr(self):
        form = self.rng.choice(SIMPLE_EXPRS)
        return form.replace("{n}", self.name())

    def expr(self):
        form = self.rng.choice(EXPRS)
        out = []
        for part in form.split("{n}"):
            out.append(part)
            out.append(self.name())
        return "".join(out[:-1])

    def block(self, depth, indent, in_class=False):
        n = self.rng.randint(1, 4)
        return "".join(self.statement(depth, indent, in_class) for _ in range(n))

    def statement(self, depth, indent, in_class=False):
        pad = "    " * indent
        r = self.rng
        ann = self.simple_expr if in_class and r.random() < 0.7 else self.expr
        simple = [
            lambda: "%s = %s" % (self.name(), self.expr()),
            lambda: "%s: %s = %s" % (self.name(), ann(), self.expr()),
            lambda: "%s: %s" % (self.name(), self.name()),
            lambda: "global %s" % self.name(),
            lambda: "nonlocal %s" % self.name(),
            lambda: "del %s" % self.name(),
            lambda: "return %s" % self.expr(),
            lambda: self.expr(),
            lambda: "import %s.sub as %s" % (self.name(), self.name()),
            lambda: "from m import %s" % self.name(),
            lambda: "type %s = %s" % (r.choice(["A", "B", "__P"] if self.private else ["A", "B"]), ann()),
        ]
        if depth <= 0 or r.random() < 0.4:
            return pad + r.choice(simple)() + "\n"
        head = r.randint(0, 8)
        # A generic class followed by private names: 3.12.1 keeps mangling with
        # the generic class's name after it; fixed programs cover that.
        tp = r.choice(["", "", "[T]", "[T: int]", "[T: (int, %s)]" % self.name(), "[*Ts, **P]",
                       "[T = %s]" % self.name()] + (["[__p]"] if self.private else []))
        class_tp = "" if self.private else tp
        body = self.block(depth - 1, indent + 1)
        inner = self.block(depth - 1, indent + 1, in_class)
        if head == 0:
            return "%sdef %s%s(%s: %s, *, k=%s) -> %s:\n%s" % (pad, self.name(), tp, self.name(), ann(),
                                                              self.expr(), self.name(), body)
        if head == 1:
            return "%sasync def %s(%s):\n%s" % (pad, self.name(), self.name(), body)
        if head == 2:
            return "%sclass %s%s(%s):\n%s" % (pad, r.choice(["C", "__D", "_E"] if self.private else ["C", "_E"]), class_tp, self.name(),
                                              self.block(depth - 1, indent + 1, in_class=True))
        if head == 3:
            return "%sif %s:\n%s%selse:\n%s" % (pad, self.expr(), inner, pad,
                                                self.block(depth - 1, indent + 1, in_class))
        if head == 4:
            return "%sfor %s in %s:\n%s" % (pad, self.name(), self.expr(), inner)
        if head == 5:
            return "%swith %s as %s:\n%s" % (pad, self.expr(), self.name(), inner)
        if head == 6:
            return "%stry:\n%s%sexcept E as %s:\n%s%selse:\n%s" % (
                pad, inner, pad, self.name(), self.block(depth - 1, indent + 1, in_class), pad,
                self.block(depth - 1, indent + 1, in_class))
        if head == 7:
            return "%smatch %s:\n%s    case [%s, *%s] | {'k': %s, **%s}:\n%s" % (
                pad, self.name(), pad, self.name(), self.name(), self.name(), self.name(),
                self.block(depth - 1, indent + 2, in_class))
        return "%swhile %s:\n%s" % (pad, self.expr(), inner)

    def program(self):
        self.private = self.rng.random() < 0.5
        prefix = self.rng.choice(["", "", "from __future__ import annotations\n", "'''doc'''\n"])
        return prefix + self.block(3, 0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--count", type=int, default=2000)
    ap.add_argument("--seed", type=int, default=14)
    args = ap.parse_args()
    gen = Gen(random.Random(args.seed))
    programs = [("fixed-%03d" % i, p) for i, p in enumerate(FIXED)]
    programs += [("random-%d-%05d" % (args.seed, i), gen.program()) for i in range(args.count)]
    with open(args.out, "wb") as out:
        for name, text in programs:
            data = text.encode("utf-8")
            out.write(b"%d %s\n" % (len(data), name.encode("utf-8")))
            out.write(data)


if __name__ == "__main__":
    main()
