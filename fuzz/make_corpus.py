"""Writes the seed corpus of the fuzz targets into fuzz/corpus/.

    python3 fuzz/make_corpus.py STDLIB_3.12 STDLIB_3.13 STDLIB_3.14 [BROKEN_CASES_DIR]

(tools/pyref --stdlib 12|13|14 give the folders.) A seed is one byte choosing the
grammar tier ('0', '1', '2': Python 3.12, 3.13, 3.14, as the targets read
byte % 3) followed by source text: small standard-library files of each tier,
the snippets below (every tier), deep nesting, and a sample of broken programs from a
folder written by tools/conformance/broken_corpus.py. Deterministic; the
corpus stays well under 2 MB.
"""

import hashlib
import os
import random
import sys

FILES_PER_TIER = 70
MAX_FILE = 6000
BROKEN = 150

SNIPPETS = [
    "x = 1\n",
    "def f(a, /, b=2, *args, c: int = 3, **kw) -> None:\n    return a\n",
    "async def f():\n    async with a as b, c:\n        async for x in y:\n            await z\n",
    "class C[T: int, *Ts, **P](Base, metaclass=M):\n    pass\n",
    "class C[T = int]: pass\ndef f[T = str](): pass\ntype A[T = int] = list[T]\n",
    "type Alias[T] = dict[str, T]\n",
    "match p:\n    case {'a': 1, **rest}: pass\n    case [1, *xs, 2] | (3, 4): pass\n"
    "    case Point(x=0, y=_) if x: pass\n    case -1 + 2j | None | 'a' 'b': pass\n",
    "try:\n    pass\nexcept* ValueError as e:\n    raise\nelse:\n    pass\nfinally:\n    pass\n",
    "try:\n    pass\nexcept ValueError, TypeError:\n    pass\n",
    "with (open(a) as f, open(b) as g):\n    pass\n",
    "f'{x!r:>{width}.{prec}} {y=} {z:{{}}} {f\"{a}\"} {lambda: 1}'\n",
    "f'{f'{f'{x}'}'}' rf'\\{x}' fr\"{x}\\n\" f'''{\n x\n}'''\n",
    "t'{x} and {y!s:>10}' t'plain' tr'{a}\\n'\n",
    "b'\\x00\\xff' '\\N{LATIN SMALL LETTER A}\\u00e9\\U0001F600' u'x' R'\\d'\n",
    "x = 0x_1F + 0o17 + 0b1010 + 1_000.5e-3 + 3j + .5 + 1.\n",
    "a = [i for i in range(10) if i % 2 for j in i]\nb = {k: v for k, v in d.items()}\n",
    "c = (yield from g)\nd = (x := 10)\ne = [*a, *b]\nf = {**a, 'b': 1}\n",
    "global a, b\nnonlocal c\ndel a[0], b.c\nassert x, 'msg'\nraise E from None\n",
    "import a.b.c as d\nfrom . import x\nfrom ..m import (a, b as c,)\nfrom __future__ import annotations\n",
    "if a:\n\tpass\nelif b:\n        pass\nelse:\n  pass\n",
    "x = (1 +\n     2) \\\n    + 3\n",
    "\ufeff# coding: utf-8\nx = 1\r\ny = 2\r\n",
    "lambda *a, **k: (a, k)\nlambda x=1, /, y=2: x\n",
    "x[1:2, ::3, ...] = y @ z ** -w\n",
    "print(*args, sep='', **kw)\nf(x for x in y)\nf(a)(b)(c)[d].e\n",
    "d\u00e9f = \u00e9l\u00e8ve = \ufb01 = 1\n",
    "if x:\n    pass\n  else:\n    pass\n",
    "def f(:\n",
    "x = (1, 2\n",
    "f'{'\n",
    "a b c\n",
    "class A:\n    def f(self):\n    return 1\n",
    "match x:\n    case 1:\n        pass\n    case *rest:\n        pass\n",
    "print 'hello'\n",
    "x = 1 if 2\n",
    "for x in range(10):\n    break\nelse:\n    continue\n",
    "(" * 199 + ")" * 199 + "\n",
    "-" * 500 + "1\n",
    "1" + "+1" * 500 + "\n",
]


# Nesting at the parser's depth bound and the interpreters' limits (each seed at
# one tier, in turn).
DEEP = [
    "-" * 3999 + "1\n",
    "not " * 2000 + "x\n",
    "lambda: " * 1500 + "0\n",
    "a if b else " * 1000 + "c\n",
    "2**" * 3000 + "2\n",
    "1" + "+1" * 4100 + "\n",
    "f" + "()" * 4100 + "\n",
    "-(" * 199 + "1" + ")" * 199 + "\n",
    "(lambda: " * 199 + "0" + ")" * 199 + "\n",
    "f'{" * 149 + "1" + "}'" * 149 + "\n",
    "".join(" " * i + "if x:\n" for i in range(99)) + " " * 99 + "pass\n",
    "match x:\n    case " + "[" * 199 + "1" + "]" * 199 + ": pass\n",
    "(a := " * 199 + "1" + ")" * 199 + "\n",
    "(" * 60 + "x" + " +1)" * 60 + " = 1\n",
]


def library_seeds(stdlib, tier, rng):
    files = []
    for dirpath, dirnames, filenames in os.walk(stdlib):
        dirnames[:] = sorted(d for d in dirnames if d not in ("site-packages", "__pycache__"))
        for name in sorted(filenames):
            path = os.path.join(dirpath, name)
            if name.endswith(".py") and 200 <= os.path.getsize(path) <= MAX_FILE:
                files.append(path)
    files.sort()
    return [tier + open(p, "rb").read() for p in sorted(rng.sample(files, min(FILES_PER_TIER, len(files))))]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "corpus")
    os.makedirs(out, exist_ok=True)
    for old in os.listdir(out):
        os.remove(os.path.join(out, old))
    rng = random.Random(1214)
    seeds = []
    for stdlib, tier in zip(sys.argv[1:4], (b"0", b"1", b"2")):
        seeds += library_seeds(stdlib, tier, rng)
        seeds += [tier + s.encode("utf-8") for s in SNIPPETS]
    if len(sys.argv) > 4:
        broken = sorted(os.path.join(sys.argv[4], n) for n in os.listdir(sys.argv[4]))
        for i, path in enumerate(rng.sample(broken, min(BROKEN, len(broken)))):
            seeds.append(b"012"[i % 3:i % 3 + 1] + open(path, "rb").read())
    seeds += [b"012"[i % 3:i % 3 + 1] + s.encode("utf-8") for i, s in enumerate(DEEP)]
    total = 0
    for seed in seeds:
        name = hashlib.sha1(seed).hexdigest()
        with open(os.path.join(out, name), "wb") as f:
            f.write(seed)
        total += len(seed)
    print(f"{len(seeds)} seeds, {total} bytes")


if __name__ == "__main__":
    main()
