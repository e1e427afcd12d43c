"""Writes a corpus of programs dense in scopes for the scope correlation run.

  correlation_corpus.py --out BUNDLE [--count N] [--seed S]

The bundle holds records of "<byte length> <name>\\n" followed by the program's
UTF-8 text (the format of lexical_dump --bundle). The programs are built at
random from a seed and pile up what makes correlation hard: several lambdas,
generator expressions and comprehensions on one line, scopes inside
annotations (with and without the annotations future import), inside class
bodies and class-level comprehensions, inside default values, decorators,
comprehension targets, dictionary keys and values, type-parameter bounds and
defaults (on the parameter's line or below it), type aliases, private names,
match statements and assignment expressions. Some programs do not compile at
some tier; the run counts those apart. The same seed gives the same corpus.
"""

import argparse
import random

NAMES = ["a", "b", "x", "y", "__p", "T", "self", "os", "_q", "__dunder__"]


class Gen:
    def __init__(self, rng):
        self.rng = rng
        # Assignment expressions only where every interpreter takes them: in
        # function bodies, outside comprehension iterables and annotations.
        self.walrus_ok = False

    def pick(self, items):
        return self.rng.choice(items)

    def chance(self, p):
        return self.rng.random() < p

    # ------------------------------------------------------------ expressions
    def expr(self, depth):
        if depth <= 0 or self.chance(0.25):
            return self.pick(NAMES + ["1", "'s'", "None"])
        kind = self.rng.randrange(13)
        e = lambda: self.expr(depth - 1)
        if kind == 0:
            params = ", ".join(self.lambda_params(depth))
            return f"(lambda {params}: {e()})" if params else f"(lambda: {e()})"
        if kind == 1:
            return f"({e()} for {self.target()} in {self.iterable(depth)}{self.cond(depth)})"
        if kind == 2:
            return f"[{e()} for {self.target()} in {self.iterable(depth)}{self.cond(depth)}{self.more_clause(depth)}]"
        if kind == 3:
            return f"{{{e()}: {e()} for {self.target()} in {self.iterable(depth)}}}"
        if kind == 4:
            return f"{{{e()} for {self.target()} in {self.iterable(depth)}}}"
        if kind == 5:
            return f"({e()}, {e()})"
        if kind == 6:
            return f"f({e()}, k={e()})"
        if kind == 7 and self.walrus_ok:
            return f"({self.pick(['w', 'v', '__w'])} := {e()})"
        if kind == 8:
            return f"f'{{{e()}}}'"
        if kind == 9:
            return f"{e()}[{e()}]"
        if kind == 10:
            return f"({e()} if {e()} else {e()})"
        if kind == 11:
            return f"({e()}).attr"
        return f"{{{e()}: {e()}}}"

    def lambda_params(self, depth):
        plain, defaults = [], []
        for name in self.rng.sample(["p", "q", "__r"], self.rng.randrange(3)):
            if self.chance(0.3):
                defaults.append(f"{name}={self.expr(depth - 1)}")
            else:
                plain.append(name)
        return plain + defaults

    def iterable(self, depth):
        saved, self.walrus_ok = self.walrus_ok, False
        text = self.expr(depth - 1)
        self.walrus_ok = saved
        return text

    def target(self):
        r = self.rng.randrange(5)
        if r == 0:
            return "(i, j)"
        if r == 1:
            return f"a[{self.expr(1)}]"
        return self.pick(["i", "j", "__k"])

    def cond(self, depth):
        return f" if {self.expr(depth - 1)}" if self.chance(0.3) else ""

    def more_clause(self, depth):
        return f" for {self.target()} in {self.iterable(depth)}" if self.chance(0.3) else ""

    def annotation(self):
        if not self.chance(0.6):
            return self.pick(["int", "T", "list[T]", "'Fwd'"])
        saved, self.walrus_ok = self.walrus_ok, False
        text = self.expr(2)
        self.walrus_ok = saved
        return text

    def type_params(self):
        if not self.chance(0.35):
            return ""
        params = []
        for name in self.rng.sample(["T", "U", "*Ts", "**P"], self.rng.randrange(1, 3)):
            text = name
            if not name.startswith("*") and self.chance(0.4):
                below = "(\n    " if self.chance(0.1) else ""
                text += ": " + below + self.expr(1) + (")" if below else "")
            default = self.chance(0.25)
            if default:
                below = "(\n    " if self.chance(0.2) else ""
                text += " = " + below + self.expr(1) + (")" if below else "")
            params.append((default, text))
        params = [text for _, text in sorted(params, key=lambda p: p[0])]
        if self.chance(0.2):
            return "[\n    " + ",\n    ".join(params) + ",\n]"
        return "[" + ", ".join(params) + "]"

    # ------------------------------------------------------------- statements
    def block(self, indent, depth, in_def, in_class):
        out = []
        for _ in range(self.rng.randrange(1, 4)):
            out.extend(self.stmt(indent, depth, in_def, in_class))
        return out

    def stmt(self, indent, depth, in_def, in_class):
        pad = " " * indent
        e = lambda: self.expr(3)
        r = self.rng.randrange(16 if depth > 0 else 9)
        if r == 0:
            return [f"{pad}{self.pick(['x', 'y', '__p', 'a'])} = {e()}"]
        if r == 1:
            target = self.pick(["x", "__p", f"a[{self.expr(2)}]"])
            value = f" = {e()}" if self.chance(0.6) else ""
            return [f"{pad}{target}: {self.annotation()}{value}"]
        if r == 2:
            return [f"{pad}print({e()}, {e()})"]
        if r == 3:
            return [f"{pad}{self.pick(['import os', 'import os.path', 'from m import y as y', 'import m as x'])}"]
        if r == 4:
            return [f"{pad}return {e()}"] if in_def else [f"{pad}pass"]
        if r == 5:
            return [f"{pad}type {self.pick(['A', 'B'])}{self.type_params()} = {self.expr(2)}"]
        if r == 6:
            return [f"{pad}del x"] if self.chance(0.2) else [f"{pad}x += {e()}"]
        if r == 7:
            return [f"{pad}assert {e()}, {e()}"]
        if r == 8:
            return [f"{pad}{self.pick(['global x', 'nonlocal x'])}"] if in_def and self.chance(0.3) else [f"{pad}pass"]
        if r in (9, 10):
            lines = [f"{pad}@{self.expr(2)}"] if self.chance(0.4) else []
            params = []
            for name in self.rng.sample(["a", "b", "*c", "**d", "self"], self.rng.randrange(0, 4)):
                text = name
                if self.chance(0.5):
                    text += ": " + self.annotation()
                default = not name.startswith("*") and self.chance(0.3)
                if default:
                    text += " = " + self.expr(2)
                order = 3 if name.startswith("**") else 2 if name.startswith("*") else 1 if default else 0
                params.append((order, text))
            params = [text for _, text in sorted(params, key=lambda p: p[0])]
            returns = f" -> {self.annotation()}" if self.chance(0.4) else ""
            keyword = self.pick(["def", "def", "async def"])
            name = self.pick(["f", "g", "__h", "__annotate__"])
            lines.append(f"{pad}{keyword} {name}{self.type_params()}({', '.join(params)}){returns}:")
            saved, self.walrus_ok = self.walrus_ok, True
            lines.extend(self.block(indent + 4, depth - 1, True, False))
            self.walrus_ok = saved
            return lines
        if r == 11:
            lines = [f"{pad}@{self.expr(2)}"] if self.chance(0.3) else []
            bases = f"({self.expr(2)}, metaclass={self.expr(2)})" if self.chance(0.4) else ""
            lines.append(f"{pad}class {self.pick(['C', '__D', '_'])}{self.type_params()}{bases}:")
            saved, self.walrus_ok = self.walrus_ok, False
            lines.extend(self.block(indent + 4, depth - 1, False, True))
            self.walrus_ok = saved
            return lines
        if r == 12:
            lines = [f"{pad}for {self.target()} in {e()}:"]
            lines.extend(self.block(indent + 4, depth - 1, in_def, in_class))
            return lines
        if r == 13:
            lines = [f"{pad}with {e()} as w:"]
            lines.extend(self.block(indent + 4, depth - 1, in_def, in_class))
            return lines
        if r == 14:
            lines = [f"{pad}try:"]
            lines.extend(self.block(indent + 4, depth - 1, in_def, in_class))
            lines.append(f"{pad}except {self.pick(['', '*'])}{self.expr(1)} as err:")
            lines.extend(self.block(indent + 4, depth - 1, in_def, in_class))
            return lines
        lines = [f"{pad}match {e()}:", f"{pad}    case [i, *rest] if {self.expr(2)}:"]
        lines.extend(self.block(indent + 8, depth - 1, in_def, in_class))
        lines.append(f"{pad}    case {{'k': j}} | C(x=j):")
        lines.extend(self.block(indent + 8, depth - 1, in_def, in_class))
        return lines

    def program(self):
        lines = ["from __future__ import annotations"] if self.chance(0.25) else []
        lines.extend(self.block(0, 3, False, False))
        lines.extend(self.block(0, 3, False, False))
        return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    gen = Gen(rng)
    with open(args.out, "wb") as out:
        for i in range(args.count):
            data = gen.program().encode()
            out.write(f"{len(data)} random-{args.seed}-{i}\n".encode())
            out.write(data)


if __name__ == "__main__":
    main()
