"""Writes the style differential's own corpus: one small module per case, into DIR.

Usage: gen_corpus.py DIR

The cases cover, for the style checks compared with pycodestyle: one-line
compound statements of every kind, semicolons, the import prelude's forms,
comparisons with singletons and types, negated tests, bare excepts, lambda
assignments and ambiguous names in every binding form.
"""

import itertools
import os
import sys

HEADERS = [
    "if x: y = 1", "if x:\n    pass\nelif y: z = 1", "if x:\n    pass\nelse: z = 1", "while x: x -= 1",
    "for a in b: print(a)", "for a in b:\n    pass\nelse: c()", "try: f()\nexcept E: pass",
    "try:\n    f()\nfinally: g()", "with a as b: c()", "class C: pass", "class C: ...", "class C(B): ...  # c",
    "class C: ...; x = 1", "def f(): return 1", "async def f(): await g()",
    "async def f():\n    async with a: pass", "async def f():\n    async for a in b: pass",
    "def f(a: int) -> None: ...", "x: int = 1", "d = {a: b}; e = x[1:2]", "f = lambda: 0",
    "if x: f = lambda: (yield)", "match x:\n    case 1: pass\n    case _:\n        pass",
    "match(x)\nmatch = 1", "x = f'{a:>{b}};'", "if x: y = 1; z = 2",
]

SEMICOLONS = ["x = 1;", "x = 1; y = 2", "x = 1; y = 2;", "x = 1;  # c", "f(a[1:2]); g()", "x = (1,\n     2);",
              "def f():\n    return 1;"]

PRELUDES = [
    '"""Doc."""\nfrom __future__ import annotations\nimport os\n',
    '"""Doc."""\n"""More."""\nimport os\n',
    "import os\nimport sys\nsys.path.insert(0, 'x')\nimport a\n",
    "import sys\nsys.path.append('x')\nsys.path.extend(['y'])\nimport a\n",
    "import os\nos.environ['A'] = '1'\nimport a\n",
    "import os\nos.environ.setdefault('A', '1')\nimport a\n",
    "import os\nprint(os)\nimport a\n",
    "__all__ = []\n__version__ = '1'\nimport a\n",
    "__all__: list = []\nimport a\n",
    "VERSION = '1'\nimport a\n",
    "if TYPE_CHECKING:\n    import a\nimport b\n",
    "try:\n    import a\nexcept ImportError:\n    a = None\nimport b\n",
    "try:\n    import a\nexcept ImportError:\n    a = None\nx = 1\ntry:\n    import b\nexcept ImportError:\n    pass\n"
    "import c\n",
    "def f(): pass\nimport a\nfrom b import c\n",
    "@d\nclass C: pass\nimport a\n",
    "with x:\n    pass\nimport a\n",
    "if x:\n    y = 1\nelse:\n    y = 2\nimport a\n",
    "x = 1\nif y:\n    import a\n",
]

COMPARISONS = [
    "x == None", "x != None", "None == x", "None != None", "x == True", "False != x", "True == False",
    "x == y == None", "None == x == y", "a < None == b", "'a' == None", "x == None or y != None",
    "if x == None: pass", "y = (x == True)", "x is None", "x is not True",
    "not x in y", "not x is y", "not x.a in y", "not (x in y)", "not x in y in z", "not x is not y",
    "not x == y", "if not x in y and z: pass",
    "type(a) == type(b)", "type(a) != type(b)", "type(a) is type(b)", "type(a) == int", "x == int", "int == x",
    "x.dtype == int", "type(x) == y.dtype", "x == builtins.int", "isinstance(a, int)", "x == int == str",
    "type = 3\ntype(a) == type(b)", "def f(int):\n    return x == int", "int = 1\nx == int",
]

EXCEPTS = [
    "try:\n    f()\nexcept:\n    pass",
    "try:\n    f()\nexcept:\n    log()\n    raise",
    "try:\n    f()\nexcept:\n    if bad:\n        raise",
    "try:\n    f()\nexcept Exception:\n    pass",
    "try:\n    f()\nexcept ValueError:\n    pass\nexcept:\n    raise",
    "try:\n    f()\nexcept:  # c\n    pass",
]

LAMBDAS = ["f = lambda: 0", "f = lambda x: x * 2", "f.x = lambda: 0", "f[0] = lambda: 0", "a = b = lambda: 0",
           "f, g = lambda: 0, 1", "f: Callable = lambda: 0", "class C:\n    f = lambda self: 0",
           "f = (lambda: 0)", "x = [lambda: 0]"]

BINDINGS = [
    "l = 1", "O = 1", "I = 1", "l += 1", "l: int = 1", "l, m = 1, 2", "(l, m) = p", "[a, *O] = p",
    "for l in x: pass", "for i, l in enumerate(x): pass", "with f() as l: pass", "with f() as (a, l): pass",
    "(l := 1)", "[0 for l in x]", "{l: 0 for l in x}", "def f(l): pass", "def f(a, *O, **I): pass",
    "def f(*, l=1): pass", "lambda l: l", "def l(): pass", "async def O(): pass", "class I: pass",
    "def f():\n    global l\n    l = 1", "def f():\n    l = 1\n    def g():\n        nonlocal l",
    "try:\n    pass\nexcept E as l:\n    pass", "import l", "import m as l", "from m import x as l", "del l",
    "x.l = 1", "print(l)", "match x:\n    case [l]: pass", "match x:\n    case {'a': 1, **O}: pass",
    "l = O = I = 0", "if True: l = 1",
]

IMPORTS = ["import os, sys", "import os\nimport sys", "from os import path, sep", "if x:\n    import a, b",
           "import a.b as c, d"]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    groups = {
        "header": HEADERS, "semi": SEMICOLONS, "prelude": PRELUDES, "compare": COMPARISONS, "except": EXCEPTS,
        "lambda": LAMBDAS, "binding": BINDINGS, "import": IMPORTS,
    }
    count = 0
    for name, cases in groups.items():
        for i, case in enumerate(cases):
            with open(os.path.join(out, f"{name}_{i:03}.py"), "w", encoding="utf-8") as f:
                f.write(case if case.endswith("\n") else case + "\n")
            count += 1
    # Pairs of one-line statements, each after the other on one line and in a block.
    singles = ["x = 1", "f()", "pass", "return", "l = 1", "x == None", "not a in b"]
    for i, (a, b) in enumerate(itertools.product(singles, repeat=2)):
        with open(os.path.join(out, f"pair_{i:03}.py"), "w", encoding="utf-8") as f:
            f.write(f"def g():\n    {a}; {b}\n    if x: {a}\n    while y: {b};\n")
        count += 1
    print(count)


if __name__ == "__main__":
    main()
