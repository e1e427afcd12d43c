"""Writes the seed corpora of the fuzz targets.

    python3 fuzz/make_corpus.py [STDLIB_3.12 STDLIB_3.13 STDLIB_3.14 [BROKEN_CASES_DIR]]

(tools/pyref --stdlib 12|13|14 give the folders.) A seed is one byte choosing the
grammar tier ('0', '1', '2': Python 3.12, 3.13, 3.14, as the targets read
byte % 3) followed by the target's input.

- fuzz/corpus/ (every target that reads Python; written only when the
  standard-library folders are given): small standard-library files of each
  tier, the snippets below (every tier), deep nesting, and a sample of broken
  programs from a folder written by tools/conformance/broken_corpus.py.
- fuzz/corpus-format/ (the formatter, beside fuzz/corpus/): texts that its
  layout and wrapping passes treat specially.
- fuzz/corpus-notebook/ (the notebook entry): small notebooks whose code cells
  hold the snippets and the formatter's texts, in several JSON layouts.

Deterministic; the corpora stay well under 2 MB.
"""

import hashlib
import json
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


# Texts for the formatter: long lines in every bracket form (widths 40 to 200
# wrap them), comments inside brackets, backslash continuations, one-line
# compound statements and semicolons, decorators, blank lines, line ends of
# every kind.
FORMAT_SNIPPETS = [
    "x=1\ny  =  [1,2,3]\nif x :pass\n",
    "result = some_function_name(argument_number_one, argument_number_two, argument_number_three, four)\n",
    "value = {'first_key': first_value, 'second_key': second_value, 'third_key': [1, 2, 3, 4, 5, 6, 7, 8]}\n",
    "def function_with_a_long_name(parameter_one: int, parameter_two: str = 'default', *args, **kwargs) -> None:\n"
    "    return parameter_one\n",
    "x = aaaaaaaaaaaaaaaaaaaa.bbbbbbbbbbbbbbbbbbbbbbbbb(cccccccccccc).dddddddddddddddddddd(eeeeeeeeeeee)[ffffffff].g\n",
    "total = first_operand + second_operand * third_operand - fourth_operand / fifth_operand ** sixth\n",
    "if first_condition and second_condition or not third_condition and fourth_condition_with_a_long_name:\n"
    "    pass\n",
    "call(a,  # first\n     b,  # second\n     c)\n",
    "x = [  # opening\n    1,\n    2,  # two\n]  # closing\n",
    "x = 1 + \\\n    2\nassert x, \\\n    'message'\n",
    "if x: y = 1; z = 2\nwhile x: x -= 1; continue\nfor i in r: pass\n",
    "a = 1; b = 2;\nclass C: pass\ndef f(): return 1\n",
    "@decorator_one\n@decorator_two(argument)\nclass C(Base, metaclass=Meta):\n    \"\"\"Doc.\"\"\"\n\n\n\n    x = 1\n",
    "x = 1\r\ny = 2\rz = (3,\r\n     4)\n",
    "x=1\r  \r\ry = [1,2]\r \t\rif y: z = 1\r  \n  \r\n",
    "s = f'{value!r:>{width}}' + f\"{other:{fill}^{size}}\" + 'plain string that is rather long indeed'\n",
    "print(f'{a0}', f'{a1}', f'{a2}', f'{a3}', f'{a4}', f'{a5}', f'{a6}', f'{a7}', f'{a8}', f'{a9}')\n",
    "with open(first_path) as first_file, open(second_path) as second_file, open(third) as third_file:\n    pass\n",
    "match command.split():\n    case [action, obj, *rest] if action in allowed_actions and obj is not None: pass\n",
    "lambda_value = lambda first_argument, second_argument=default_value, *rest: first_argument + rest\n",
    "x = [element_expression for element_name in some_iterable_name if element_name is not None]\n",
    "def g():\n    return_value = yield from generator_function(argument_one, argument_two, argument_three)\n",
    "try:\n  x\nexcept (FirstError, SecondError, ThirdError, FourthError, FifthErrorWithLongName) as error:\n  raise\n",
    "del first_item, second_item, third_item, fourth_item, fifth_item, sixth_item, seventh_item\n",
    "global_name: dict[str, list[tuple[int, int]]] = collections.defaultdict(list_factory_function)\n",
    "x = (\n    1\n)\ny = [\n]\nz = {\n    }\n",
    "\ufeffx = 1\n",
    "\n\n\nx = 1\n\n\n\n\ndef f():\n\n\n    pass\n\n\n\n",
    "x = 1    \ny = 2\t\n",
    "if True:\n\tx = 1\n\tif x:\n\t\ty = 2\n",
]


def notebook(cells, metadata, layout):
    nb = {"cells": cells, "nbformat": 4, "nbformat_minor": 5}
    if metadata:
        nb["metadata"] = {"kernelspec": {"display_name": "Python 3", "language": "python", "name": "python3"},
                          "language_info": {"name": "python", "version": "3.12.1"}}
    return json.dumps(nb, indent=layout, ensure_ascii=layout is None)


def code_cell(source, as_lines):
    if as_lines:
        source = source.splitlines(keepends=True)
    return {"cell_type": "code", "execution_count": None, "metadata": {}, "outputs": [], "source": source}


def notebook_seeds():
    texts = [t for t in SNIPPETS + FORMAT_SNIPPETS if len(t) < 400]
    seeds = []
    for i, text in enumerate(texts):
        cells = [{"cell_type": "markdown", "metadata": {}, "source": ["# Title\n", "Some *text*."]},
                 code_cell(text, i % 2 == 0),
                 {"cell_type": "raw", "metadata": {}, "source": "raw \u00e9 text"},
                 code_cell("x=1", i % 3 == 0)]
        seeds.append(notebook(cells, metadata=i % 4 != 3, layout=[1, None, 2][i % 3]))
    # Escapes, numbers as written, an empty and a blank cell, outputs, CR LF
    # between the cells.
    seeds.append('{"nbformat": 4, "nbformat_minor": 2, "metadata": {"language_info": {"name": "Python3"}},\n'
                 ' "cells": [{"cell_type": "code", "source": "x\\u003d1\\n\\ty\\/z = \\ud83d\\ude00", '
                 '"outputs": [{"output_type": "stream", "text": ["1.0e0"]}], "execution_count": 1.0e0},\r\n'
                 '  {"cell_type": "code", "source": []}, {"cell_type": "code", "source": "   \\n"}]}\n')
    return [tier + s.encode("utf-8") for tier in (b"0", b"1", b"2") for s in seeds]


def write_seeds(out, seeds):
    os.makedirs(out, exist_ok=True)
    for old in os.listdir(out):
        os.remove(os.path.join(out, old))
    total = 0
    for seed in seeds:
        with open(os.path.join(out, hashlib.sha1(seed).hexdigest()), "wb") as f:
            f.write(seed)
        total += len(seed)
    print(f"{os.path.basename(out)}: {len(seeds)} seeds, {total} bytes")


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
    write_seeds(os.path.join(here, "corpus-format"),
                [tier + t.encode("utf-8") for tier in (b"0", b"1", b"2") for t in FORMAT_SNIPPETS])
    write_seeds(os.path.join(here, "corpus-notebook"), notebook_seeds())
    if len(sys.argv) < 4:
        return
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
    write_seeds(os.path.join(here, "corpus"), seeds)


if __name__ == "__main__":
    main()
