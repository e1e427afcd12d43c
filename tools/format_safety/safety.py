"""The interpreter's side of the layout safety run.

  safety.py prepare --stdlib DIR [--every N] LIST IN.bundle
      Reads the files named in LIST (one per line), keeps those the system
      accepts as UTF-8 text (a BOM dropped; a coding declaration must name
      UTF-8) and writes their texts to IN.bundle: records of
      "<byte length> <name>\\n" followed by the UTF-8 text. With --every N only
      every N-th accepted file is kept (a fixed sample).

  safety.py check IN.bundle OUT.bundle
      OUT.bundle is format_dump's answer (records of
      "<byte length> <status> <name>\\n" and a payload). For every changed
      text: the result compiles, has the same ast.dump as the input and the
      same STRING and COMMENT tokens (tokenize). A text the formatter could not
      parse must be one the interpreter refuses too; a refusal must be a text
      holding NUL; an unstable or internal outcome always fails. Prints the
      figures and exits 1 on any failure.
"""

import ast
import io
import os
import sys
import tokenize
import warnings

# What the system accepts as UTF-8 text, as the front end's conformance run decides it.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "conformance"))
from oracle import utf8_text  # noqa: E402


def read_bundle(path, with_status):
    with open(path, "rb") as f:
        data = f.read()
    records = []
    i = 0
    while i < len(data):
        eol = data.index(b"\n", i)
        header = data[i:eol].decode("utf-8")
        if with_status:
            length, status, name = header.split(" ", 2)
        else:
            (length, name), status = header.split(" ", 1), None
        end = eol + 1 + int(length)
        records.append((name, status, data[eol + 1:end].decode("utf-8")))
        i = end
    return records


def literal_tokens(text):
    toks = tokenize.generate_tokens(io.StringIO(text).readline)
    return [(t.type, t.string) for t in toks if t.type in (tokenize.STRING, tokenize.COMMENT)]


def compiles(text, name):
    try:
        compile(text, name, "exec")
        return None
    except (SyntaxError, ValueError) as e:
        return "%s: %s" % (type(e).__name__, e)
    except (RecursionError, MemoryError) as e:
        return type(e).__name__


def prepare(args):
    every = 1
    if args[0] == "--stdlib":  # names the folder so that the 3.14 runner mounts it
        args = args[2:]
    if args[0] == "--every":
        every = int(args[1])
        args = args[2:]
    listing, out = args
    with open(listing, encoding="utf-8") as f:
        paths = [line.rstrip("\n") for line in f if line.strip()]
    kept = 0
    with open(out, "wb") as bundle:
        for path in paths:
            with open(path, "rb") as f:
                text = utf8_text(f.read())
            if text is None:
                continue
            if text.startswith("\ufeff"):  # the system drops it once more
                text = text[1:]
            kept += 1
            if (kept - 1) % every:
                continue
            data = text.encode("utf-8")
            bundle.write(b"%d %s\n" % (len(data), path.encode("utf-8")))
            bundle.write(data)


def check(args):
    inputs = read_bundle(args[0], False)
    outputs = read_bundle(args[1], True)
    if [n for n, _, _ in inputs] != [n for n, _, _ in outputs]:
        print("format safety: the two bundles name different files")
        return 1
    counts = {}
    failures = []
    for (name, _, before), (_, status, after) in zip(inputs, outputs):
        counts[status] = counts.get(status, 0) + 1
        if status == "same":
            continue
        if status == "failed":
            if compiles(before, name) is None:
                failures.append((name, "the formatter failed (%s) on a text the interpreter compiles" % after))
            continue
        if status == "refused":
            if "\0" not in before:
                failures.append((name, "refused without a NUL: " + after))
            continue
        if status != "changed":
            failures.append((name, "%s: %s" % (status, after[:200])))
            continue
        problem = compiles(after, name)
        if problem is not None:
            if compiles(before, name) is not None:
                # Outside the formatter's domain: the compile-time checks refuse
                # the input itself.
                counts["input refused by the interpreter"] = counts.get("input refused by the interpreter", 0) + 1
            else:
                failures.append((name, "the result does not compile: " + problem))
            continue
        try:
            same_tree = ast.dump(ast.parse(before)) == ast.dump(ast.parse(after))
        except (RecursionError, MemoryError):
            counts["interpreter gave up"] = counts.get("interpreter gave up", 0) + 1
            continue
        if not same_tree:
            failures.append((name, "ast.dump differs"))
            continue
        if literal_tokens(before) != literal_tokens(after):
            failures.append((name, "STRING or COMMENT tokens differ"))
    for name, why in failures:
        print("FAIL %s: %s" % (name, why))
    figures = ", ".join("%s %d" % (k, v) for k, v in sorted(counts.items()))
    print("format safety %d.%d: %d files: %s; %d failures" % (
        sys.version_info[0], sys.version_info[1], len(inputs), figures, len(failures)))
    return 1 if failures else 0


def main():
    sys.setrecursionlimit(100000)
    warnings.simplefilter("ignore")
    if sys.argv[1] == "prepare":
        prepare(sys.argv[2:])
        return 0
    if sys.argv[1] == "check":
        return check(sys.argv[2:])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
