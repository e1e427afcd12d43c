"""Library files with a syntax error put in: a corpus for the parser's second
pass, which reads a file again from its start to find the error's message.

Run it under the reference interpreter of one tier (tools/pyref --minor M):

    errors_in_files.py --out DIR [--files N] [--stdlib DIR]

Takes the .py files of the library (--stdlib, the interpreter's own by
default) that this interpreter parses, all of them or, with --files N, N spread
evenly over the sorted list, and makes up to three cases of each, kept when the
interpreter refuses them (giving up with RecursionError or MemoryError does
not count):

  appended  a broken line (ERRORS, in turn from file to file) after the file
  middle    a broken line between two top-level statements in the middle
  in-block  a broken line at the end of the body of the file's longest
            top-level function or class, at that body's indentation, after
            its long valid body

Some of the broken lines are valid lines that the second pass reports an error
in (`match (x)`, `print -1`) followed by filler and an error, so that such
lines are met after long valid text too.

Writes DIR/cases/*.py (UTF-8), DIR/list.txt (the case paths, in order) and
DIR/origins.jsonl (per case: path, family, source file, broken line).
"""

import argparse
import ast
import json
import os
import re
import shutil
import sys
import warnings

ERRORS = [
    "x +",
    "f(a b)",
    "print 'done'",
    "if x",
    "x = [i for i in]",
    "def f(a=1, b): pass",
    "a, b += 1",
    "del f()",
    "  y = 1",
    "(1, 2",
    "match (x)\npass\npass\nz = = 1",
    "print -1\npass\npass\nz = (1 2)",
    "class C(x for x in y, z): pass",
    "lambda x=1, y: x",
    "f(**k, a)",
    "x = yield = 1",
]

LINE_BREAK = re.compile(r"\r\n|\r|\n")


def lines_of(text):
    """The text's lines, each with its line break."""
    out, start = [], 0
    for m in LINE_BREAK.finditer(text):
        out.append(text[start:m.end()])
        start = m.end()
    if start < len(text):
        out.append(text[start:])
    return out


def refused(source):
    try:
        compile(source, "<case>", "exec", ast.PyCF_ONLY_AST, dont_inherit=True)
    except SyntaxError:
        return True
    except (RecursionError, MemoryError, ValueError):
        return False
    return False


def indented(error, indent):
    return "".join(indent + line + "\n" for line in error.split("\n"))


def cases_of(text, tree, k):
    """(family, error, source) for one parsed file, the errors picked by k."""
    lines = lines_of(text)
    joined = "".join(lines)
    if lines and not lines[-1].endswith(("\n", "\r")):
        joined += "\n"
    out = [("appended", ERRORS[k % len(ERRORS)], joined + indented(ERRORS[k % len(ERRORS)], ""))]

    body = tree.body
    if len(body) >= 3:
        mid = len(body) // 2
        first = body[mid]
        start = min([first.lineno] + [d.lineno for d in getattr(first, "decorator_list", [])])
        if start > body[mid - 1].end_lineno:
            error = ERRORS[(k + 1) % len(ERRORS)]
            source = "".join(lines[: start - 1]) + indented(error, "") + "".join(lines[start - 1:])
            out.append(("middle", error, source))

    blocks = [s for s in body if isinstance(s, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef))]
    if blocks:
        longest = max(blocks, key=lambda s: s.end_lineno - s.lineno)
        last = longest.body[-1]
        line = lines[last.lineno - 1] if last.lineno <= len(lines) else ""
        indent = line[: len(line) - len(line.lstrip(" \t"))]
        if indent and longest.end_lineno < len(lines) + 1 and last.lineno > longest.lineno:
            error = ERRORS[(k + 2) % len(ERRORS)]
            end = longest.end_lineno
            head = "".join(lines[:end])
            if not head.endswith(("\n", "\r")):
                head += "\n"
            out.append(("in-block", error, head + indented(error, indent) + "".join(lines[end:])))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--files", type=int, default=0, help="files taken (0: all)")
    ap.add_argument("--stdlib", default=os.path.dirname(os.__file__))
    args = ap.parse_args()
    sys.setrecursionlimit(10000)
    warnings.simplefilter("ignore")

    paths = []
    for folder, dirs, files in os.walk(args.stdlib):
        dirs.sort()
        paths += [os.path.join(folder, f) for f in sorted(files) if f.endswith(".py")]
    paths.sort()
    if args.files and args.files < len(paths):
        step = len(paths) / args.files
        paths = [paths[int(i * step)] for i in range(args.files)]

    cases_dir = os.path.join(args.out, "cases")
    shutil.rmtree(cases_dir, ignore_errors=True)
    os.makedirs(cases_dir)
    written = []
    with open(os.path.join(args.out, "origins.jsonl"), "w") as origins:
        for k, path in enumerate(paths):
            try:
                with open(path, "rb") as f:
                    raw = f.read()
                text = raw.decode("utf-8-sig")
                tree = compile(text, path, "exec", ast.PyCF_ONLY_AST, dont_inherit=True)
            except (SyntaxError, UnicodeDecodeError, ValueError, RecursionError, MemoryError):
                continue
            if re.search(r"coding[:=]", "\n".join(text.splitlines()[:2])):
                continue
            for family, error, source in cases_of(text, tree, k):
                if not refused(source):
                    continue
                case = os.path.join(cases_dir, f"{family[0]}{len(written):05d}.py")
                with open(case, "w", encoding="utf-8", newline="") as f:
                    f.write(source)
                written.append(case)
                origins.write(json.dumps({"path": case, "family": family, "source": path, "error": error}) + "\n")
    with open(os.path.join(args.out, "list.txt"), "w") as f:
        f.write("".join(p + "\n" for p in written))
    print(f"{len(written)} cases from {len(paths)} files in {args.out}")


if __name__ == "__main__":
    main()
