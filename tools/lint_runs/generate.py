"""Generated programs whose lint findings a run can check.

    generate.py KIND COUNT SEED OUT

KIND is one of:
  scope    COUNT small modules over two names, one file each (OUT is a folder):
           bindings of every kind (assignments, augmented, annotated and
           unpacking ones, imports, loop targets, except names, match captures,
           :=, with targets, global and nonlocal), del, blocks that run or not,
           defs called after them, classes; names are read only by statements
           that are nothing but the read (print(n), del n, n += 1, or a
           comprehension, generator or lambda called on the spot), so a run
           tells for each such line whether the read failed.
  formats  COUNT lines (OUT is a file), each one '...' % operand or
           '...'.format(...) of literals.
  dicts    COUNT lines (OUT is a file), each one dictionary display whose keys
           are literals, signed numbers, f-strings and a few other expressions.

The same arguments give the same output."""
import os
import random
import sys

NAMES = ("a", "b")


class ScopeProgram:
    def __init__(self, rng):
        self.rng = rng
        self.defs = 0

    def block(self, depth, where, count):
        lines = []
        for _ in range(count):
            lines += self.statement(depth, where)
        return lines or ["pass"]

    def statement(self, depth, where):
        r = self.rng
        n = r.choice(NAMES)
        kinds = ["assign", "assign", "read", "read", "read", "del", "import", "comprehension", "walrus", "match",
                 "handler", "augmented", "annotated", "unpack", "from_import", "del_pair", "with"]
        if depth < 3:
            kinds += ["if", "for_", "for", "try", "def", "class", "while"]
        if where == "def":
            kinds += ["global", "nonlocal"]
        if where == "module" and r.random() < 0.1:
            kinds.append("global")
        kind = r.choice(kinds)
        if kind == "assign":
            return [f"{n} = 1"]
        if kind == "read":
            return [r.choice([f"print({n})", f"print({n})", f"print([{n} for _ in range(1)])",
                              f"print((lambda: {n})())", f"print([[{n} for _ in range(1)] for _ in range(1)])",
                              f"print((lambda x={n}: x)())", f"print(list({n} for _ in range(1)))"])]
        if kind == "del":
            return [f"del {n}"]
        if kind == "import":
            return [f"import os as {n}"]
        if kind == "from_import":
            return [f"from os import sep as {n}"]
        if kind == "augmented":
            return [f"{n} += 1"]
        if kind == "annotated":
            return [r.choice([f"{n}: int", f"{n}: int = 1"])]
        if kind == "unpack":
            return [r.choice([f"{n}, *_ = (1, 2)", f"*{n}, _ = (1, 2)", f"[{n}] = [1]"])]
        if kind == "del_pair":
            return ["del (a, b)"]
        if kind == "with":
            return [f"with contextlib.nullcontext() as {n}:", *indent(self.block(depth + 1, where, r.randint(1, 2)))]
        if kind == "comprehension":
            return [f"print([{n} for {n} in range(1)])"]
        if kind == "walrus":
            return [f"print([({n} := i) for i in range(1)])"]
        if kind == "match":
            return ["match 1:", f"    case {n}:", *indent(self.block(depth + 1, where, r.randint(1, 2)), 2)]
        if kind == "handler":
            return ["try:", "    raise ValueError", f"except ValueError as {n}:", "    pass"]
        if kind == "if":
            lines = [f"if {r.choice(['True', 'False'])}:", *indent(self.block(depth + 1, where, r.randint(1, 3)))]
            if r.random() < 0.4:
                lines += ["else:", *indent(self.block(depth + 1, where, r.randint(1, 2)))]
            return lines
        if kind == "while":
            return ["while False:", *indent(self.block(depth + 1, where, r.randint(1, 2)))]
        if kind == "for_":
            return ["for _ in range(2):", *indent(self.block(depth + 1, where, r.randint(1, 3)))]
        if kind == "for":
            lines = [f"for {n} in range({r.randint(0, 1)}):", *indent(self.block(depth + 1, where, r.randint(1, 2)))]
            if r.random() < 0.3:
                lines += ["else:", *indent(self.block(depth + 1, where, 1))]
            return lines
        if kind == "try":
            body = self.block(depth + 1, where, r.randint(0, 2))
            if r.random() < 0.5:
                body.append("raise ValueError")
            lines = ["try:", *indent(body)]
            lines += [f"except ValueError{' as ' + n if r.random() < 0.5 else ''}:",
                      *indent(self.block(depth + 1, where, r.randint(1, 2)))]
            if r.random() < 0.2:
                lines += ["else:", *indent(self.block(depth + 1, where, 1))]
            if r.random() < 0.3:
                lines += ["finally:", *indent(self.block(depth + 1, where, 1))]
            return lines
        if kind == "def":
            self.defs += 1
            name = f"f{self.defs}"
            lines = [f"def {name}():", *indent(self.block(depth + 1, "def", r.randint(1, 4)))]
            if r.random() < 0.85:
                lines.append(f"{name}()")
            return lines
        if kind == "class":
            self.defs += 1
            return [f"class C{self.defs}:", *indent(self.block(depth + 1, "class", r.randint(1, 3)))]
        if kind == "global":
            return [f"global {n}"]
        self.defs += 1
        name = f"f{self.defs}"
        body = [f"nonlocal {n}"] + self.block(depth + 1, "def", r.randint(1, 2))
        return [f"def {name}():", *indent(body), f"{name}()"]


def indent(lines, levels=1):
    return ["    " * levels + line for line in lines]


PERCENT_PIECES = ("%s", "%d", "%(a)s", "%(k)d", "%*d", "%.*f", "%%", "%5%", "%y", "%", "%-5s", "%r", "%(a)*d",
                  "%(a(b)c)s", "%(", "%(a", "%c", "%5.2f", "%#x", "% d", "%+d", "%(k)s", "%l", "%ld", "%.3s",
                  "%*.*f")
BRACE_PIECES = ("{}", "{0}", "{1}", "{a}", "{a.b}", "{0[1]}", "{!r}", "{:>{}}", "{", "}", "{{", "}}", "{2}", "{k}",
                "{0:{1}}", "{:d}", "{!x}", "{a[0]}", "{0!s:>3}", "{:{a}}", "{}}", "{{}}")
TEXTS = ("", "x", " ", "ab", "é")
LITERALS = ("1", "2", "'s'", "1.5", "None", "b'x'", "[1]", "(1,)", "{1}")


def format_line(r):
    if r.random() < 0.55:
        text = "".join(r.choice(PERCENT_PIECES) if r.random() < 0.6 else r.choice(TEXTS)
                       for _ in range(r.randint(0, 4)))
        return repr(text) + " % " + percent_operand(r)
    text = "".join(r.choice(BRACE_PIECES) if r.random() < 0.6 else r.choice(TEXTS) for _ in range(r.randint(0, 4)))
    args = [r.choice(LITERALS) for _ in range(r.randint(0, 3))]
    if r.random() < 0.15:
        args.insert(r.randint(0, len(args)), "*[1]")
    keywords = [f"{k}={r.choice(LITERALS)}" for k in r.sample(["a", "k", "b"], r.randint(0, 2))]
    if r.random() < 0.15:
        keywords.append("**{}")
    return repr(text) + ".format(" + ", ".join(args + keywords) + ")"


def percent_operand(r):
    k = r.random()
    if k < 0.35:
        items = [r.choice(LITERALS) for _ in range(r.randint(0, 4))]
        if items and r.random() < 0.1:
            items.append("*[1]")
        return "(" + ", ".join(items) + ("," if len(items) == 1 else "") + ")"
    if k < 0.6:
        items = [f"{key}: {r.choice(LITERALS)}" for key in r.sample(["'a'", "'k'", "'a(b)c'", "1", "'z'"],
                                                                    r.randint(0, 3))]
        if r.random() < 0.15:
            items.append("**{}")
        return "{" + ", ".join(items) + "}"
    return r.choice(LITERALS + ("[1, 2]", "'ab'", "f'x'", "dict()", "dict(a=1)", "()", "[]", "{}",
                                "(i for i in [])", "{i: i for i in []}", "[i for i in [1]]"))


KEYS = ("1", "1.0", "True", "'a'", "b'a'", "(1,)", "-1", "0", "False", "0.0", "-0.0", "1j", "None", "...", "f'a'",
        "(1, 2)", "(True, 2)", "2", "2.0", "'b'", "u'a'", "0x1", "1_0", "10", "-1.0", "(1.0,)", "()", "(0,)",
        "(-1,)", "1e0", "+1", "~0", "not 0", "1 + 0", "f''", "''", "-1j", "(-0.0,)")


def dict_line(r):
    keys = [r.choice(KEYS) for _ in range(r.randint(2, 4))]
    return "d = {" + ", ".join(f"{k}: {r.randint(0, 1)}" for k in keys) + "}"


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in ("scope", "formats", "dicts"):
        sys.exit(__doc__)
    kind, count, seed, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    if kind == "scope":
        os.makedirs(out, exist_ok=True)
        for i in range(count):
            rng = random.Random(seed * 100003 + i)
            lines = ["import contextlib", *ScopeProgram(rng).block(0, "module", rng.randint(3, 9))]
            with open(os.path.join(out, f"p{i:05d}.py"), "w", encoding="utf-8") as f:
                f.write("\n".join(lines) + "\n")
        return
    rng = random.Random(seed)
    make = format_line if kind == "formats" else dict_line
    with open(out, "w", encoding="utf-8") as f:
        f.write("".join(make(rng) + "\n" for _ in range(count)))


main()
