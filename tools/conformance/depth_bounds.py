"""How deeply each construct may nest, against the interpreters.

  depth_bounds.py --minor M --write DIR          writes the boundary programs and DIR/list.txt
  depth_bounds.py --minor M --oracle LIST        (under the interpreter) one JSON verdict per program
  depth_bounds.py --minor M --compare ORACLE OURS

For every construct that nests, at module level and in a function, BOUNDS
holds the deepest nesting each interpreter compiles (measured with
compile(source, path, "exec") called with no C frame above the interpreter's
own) and the deepest the front end accepts. The programs are written at both
figures and one level deeper. The comparison checks the interpreter's figure
(it compiles n levels and refuses n + 1: a parser stack overflow, a recursion
limit or a syntax error alike), then that the front end refuses everything the
interpreter refuses, and that it accepts exactly its own figure. Where the
front end's figure is lower, the row says why: refusing is always safe, the
file then goes back to the interpreter.
"""

import argparse
import json
import os
import sys

MODULE_STATEMENT = "x = {}\n"
FUNCTION_STATEMENT = "def g():\n    x = {}\n"


def chain(prefix, unit, suffix=""):
    return lambda n: prefix + unit * n + suffix


def around(open_, inner, close):
    return lambda n: open_ * n + inner + close * n


def elifs(indent):
    pad = " " * indent
    return lambda n: pad + "if a:\n" + pad + "    pass\n" + (pad + "elif b:\n" + pad + "    pass\n") * n


def nested_ifs(indent):
    def make(n):
        return "".join(" " * (indent + i) + "if x:\n" for i in range(n)) + " " * (indent + n) + "pass\n"
    return make


# Why the front end stops before the interpreter.
TREE_MARGIN_312 = ("3.12's compiler counts from the C recursion in use when compile() is called; "
                   "the bound keeps room for about 24 C frames")
TREE_MARGIN_313 = ("3.13's compiler counts from the C recursion in use when compile() is called; "
                   "the bound keeps room for about 48 C frames")
STACK_314 = ("3.14's compiler stops when the machine stack runs short (a property of the build and "
             "the thread): the bound stays below 3.13's fixed one")
ELIF_314 = "an elif counts two levels at 3.14 (pyodide's compiler uses 2.2 KB of its stack per elif)"
ESTIMATE = ("the interpreter parser's stack is estimated per construct from above; "
            "an elif's block is counted at 7 levels")
BRACKET_ESTIMATE = "the interpreter parser's stack is estimated from above for brackets"

# (name, make(n) -> expression or statements, is a statement block, {minor: (module, function)} of
# the interpreter, {minor: (module, function)} of the front end, {minor: why ours is lower}).
BOUNDS = [
    ("lambda", chain("", "lambda: ", "0"), False,
     {12: (2983, 2979), 13: (2983, 2979), 14: (2983, 2979)},
     {12: (2899, 2898), 13: (2983, 2979), 14: (2983, 2979)}, {12: TREE_MARGIN_312}),
    ("lambda_default", lambda n: "lambda a=" * n + "0" + ": a" * n, False,
     {12: (745, 744), 13: (745, 744), 14: (745, 744)},
     {12: (745, 744), 13: (745, 744), 14: (745, 744)}, {}),
    ("minus", chain("", "-", "1"), False,
     {12: (2994, 2993), 13: (5966, 5959), 14: (5966, 5959)},
     {12: (2899, 2898), 13: (5966, 5959), 14: (5966, 5959)}, {12: TREE_MARGIN_312}),
    ("invert", chain("", "~", "y"), False,
     {12: (2994, 2993), 13: (5967, 5960), 14: (5967, 5960)},
     {12: (2899, 2898), 13: (5967, 5960), 14: (5967, 5960)}, {12: TREE_MARGIN_312}),
    ("not", chain("", "not ", "y"), False,
     {12: (2994, 2993), 13: (5967, 5960), 14: (5967, 5960)},
     {12: (2899, 2898), 13: (5967, 5960), 14: (5967, 5960)}, {12: TREE_MARGIN_312}),
    ("conditional", chain("", "a if b else ", "c"), False,
     {12: (2994, 2993), 13: (5967, 5960), 14: (5967, 5960)},
     {12: (2899, 2898), 13: (5967, 5960), 14: (5967, 5960)}, {12: TREE_MARGIN_312}),
    ("power", chain("", "a ** ", "a"), False,
     {12: (2983, 2980), 13: (2983, 2980), 14: (2983, 2980)},
     {12: (2899, 2898), 13: (2983, 2980), 14: (2983, 2980)}, {12: TREE_MARGIN_312}),
    ("plus", chain("a", " + a"), False,
     {12: (2994, 2993), 13: (9995, 9994), 14: (24204, 24198)},
     {12: (2899, 2898), 13: (9899, 9898), 14: (8999, 8998)},
     {12: TREE_MARGIN_312, 13: TREE_MARGIN_313, 14: STACK_314}),
    ("attribute", chain("a", ".b"), False,
     {12: (2994, 2993), 13: (9995, 9994), 14: (24204, 24198)},
     {12: (2899, 2898), 13: (9899, 9898), 14: (8999, 8998)},
     {12: TREE_MARGIN_312, 13: TREE_MARGIN_313, 14: STACK_314}),
    ("call", chain("f", "()"), False,
     {12: (2994, 2993), 13: (9995, 9994), 14: (11076, 11073)},
     {12: (2899, 2898), 13: (9899, 9898), 14: (8999, 8998)},
     {12: TREE_MARGIN_312, 13: TREE_MARGIN_313, 14: STACK_314}),
    ("subscript", chain("a", "[0]"), False,
     {12: (2994, 2993), 13: (9995, 9994), 14: (17662, 17658)},
     {12: (2898, 2897), 13: (9898, 9897), 14: (8998, 8997)},
     {12: TREE_MARGIN_312, 13: TREE_MARGIN_313, 14: STACK_314}),
    ("elif", None, True,
     {12: (2994, 2993), 13: (5962, 5955), 14: (4667, 4666)},
     {12: (2898, 2897), 13: (5960, 5953), 14: (4499, 4498)},
     {12: TREE_MARGIN_312, 13: ESTIMATE, 14: ELIF_314}),
    ("compared_parentheses", around("a < (", "x", ")"), False,
     {12: (192, 192), 13: (192, 192), 14: (192, 192)},
     {12: (192, 192), 13: (192, 192), 14: (192, 192)}, {}),
    ("lambda_parentheses", around("lambda: (", "x", ")"), False,
     {12: (198, 198), 13: (198, 198), 14: (198, 198)},
     {12: (198, 198), 13: (198, 198), 14: (198, 198)}, {}),
    ("parentheses", around("(", "1", ")"), False,
     {12: (200, 200), 13: (200, 200), 14: (200, 200)},
     {12: (200, 200), 13: (200, 200), 14: (200, 200)}, {}),
    ("fstrings", around("f'{", "y", "}'"), False,
     {12: (149, 149), 13: (149, 149), 14: (149, 149)},
     {12: (149, 149), 13: (149, 149), 14: (149, 149)}, {}),
    ("indentation", None, True,
     {12: (99, 98), 13: (99, 98), 14: (99, 98)},
     {12: (99, 98), 13: (99, 98), 14: (99, 98)}, {}),
]


def program(name, make, block, context, n):
    if name == "elif":
        return elifs(0)(n) if context == "module" else "def g():\n" + elifs(4)(n)
    if name == "indentation":
        return nested_ifs(0)(n) if context == "module" else "def g():\n" + nested_ifs(1)(n)
    statement = MODULE_STATEMENT if context == "module" else FUNCTION_STATEMENT
    return statement.format(make(n))


def rows(minor):
    """(path stem, source, interpreter accepts, front end accepts) of every program."""
    out = []
    for name, make, block, interpreter, ours, _ in BOUNDS:
        for i, context in enumerate(("module", "function")):
            theirs, mine = interpreter[minor][i], ours[minor][i]
            for n in sorted({theirs, theirs + 1, mine, mine + 1}):
                out.append(("%s-%s-%d" % (name, context, n), program(name, make, block, context, n),
                            n <= theirs, n <= mine))
    return out


def write(minor, folder):
    os.makedirs(folder, exist_ok=True)
    paths = []
    for stem, source, _, _ in rows(minor):
        path = os.path.join(folder, stem + ".py")
        with open(path, "w", encoding="utf-8") as f:
            f.write(source)
        paths.append(path)
    with open(os.path.join(folder, "list.txt"), "w", encoding="utf-8") as f:
        f.write("".join(p + "\n" for p in paths))
    print("depth bounds 3.%d: %d programs in %s" % (minor, len(paths), folder))


def oracle(listing):
    with open(listing, encoding="utf-8") as f:
        paths = [line.strip() for line in f if line.strip()]
    for path in paths:
        with open(path, encoding="utf-8") as f:
            source = f.read()
        try:
            compile(source, path, "exec", dont_inherit=True)
            verdict = {"path": path, "ok": True}
        except (SyntaxError, RecursionError, MemoryError) as e:
            verdict = {"path": path, "ok": False, "msg": "%s: %s" % (type(e).__name__, e)}
        print(json.dumps(verdict), flush=True)


def load(path):
    with open(path, encoding="utf-8") as f:
        return {os.path.basename(r["path"])[:-3]: r for r in map(json.loads, filter(str.strip, f))}


def compare(minor, oracle_path, ours_path):
    theirs, ours = load(oracle_path), load(ours_path)
    problems = []
    for stem, _, interpreter_accepts, we_accept in rows(minor):
        t, o = theirs.get(stem), ours.get(stem)
        if t is None or o is None:
            problems.append("%s: no verdict" % stem)
            continue
        if t["ok"] != interpreter_accepts:
            problems.append("%s: the interpreter %s it (the table says otherwise): %s" % (
                stem, "accepts" if t["ok"] else "refuses", t.get("msg", "")))
        if o["ok"] and not t["ok"]:
            problems.append("%s: accepted, which the interpreter refuses" % stem)
        if o["ok"] != we_accept:
            problems.append("%s: the front end %s it (the table says otherwise): %s" % (
                stem, "accepts" if o["ok"] else "refuses", o.get("msg", "")))
    print("depth bounds 3.%d: %d programs, %d constructs; the front end stops earlier for %d of them" % (
        minor, len(rows(minor)), len(BOUNDS), sum(1 for r in BOUNDS if r[4][minor] != r[3][minor])))
    for name, _, _, interpreter, mine, why in BOUNDS:
        if mine[minor] != interpreter[minor]:
            print("  %-22s interpreter %-14s front end %-14s %s" % (
                name, "%d/%d" % interpreter[minor], "%d/%d" % mine[minor], why.get(minor, "(no reason given)")))
            if minor not in why:
                problems.append("%s: the front end stops earlier with no reason given" % name)
    for p in problems:
        print("  " + p)
    return 1 if problems else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--minor", type=int, required=True, choices=(12, 13, 14))
    ap.add_argument("--write")
    ap.add_argument("--oracle")
    ap.add_argument("--compare", nargs=2, metavar=("ORACLE", "OURS"))
    args = ap.parse_args()
    if args.write:
        write(args.minor, args.write)
    elif args.oracle:
        oracle(args.oracle)
    elif args.compare:
        return compare(args.minor, *args.compare)
    return 0


if __name__ == "__main__":
    sys.exit(main())
