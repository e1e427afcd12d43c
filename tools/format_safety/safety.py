"""The interpreter's side of the layout safety run.

  safety.py prepare --stdlib DIR [--every N] LIST IN.bundle
      Reads the files named in LIST (one per line), keeps those the system
      accepts as UTF-8 text (a BOM dropped; a coding declaration must name
      UTF-8) and writes their texts to IN.bundle: records of
      "<byte length> <name>\\n" followed by the UTF-8 text. With --every N only
      every N-th accepted file is kept (a fixed sample). One kept file in
      LONE_CR_EVERY, if small, comes again, named with "#cr" added, with its
      lines ended by a lone "\\r" and blanks on its empty lines.

  safety.py check IN.bundle OUT.bundle
      OUT.bundle is format_dump's answer (records of
      "<byte length> <status> <name>\\n" and a payload). For every changed
      text: the result compiles, has the same ast.dump as the input, every
      node on the same lines, and the same STRING and COMMENT tokens
      (tokenize, which must read the result wherever it read the input). A
      text the formatter could not parse must be one the interpreter refuses
      too; a refusal must be a text holding NUL; an unstable or internal
      outcome always fails. Prints the figures and exits 1 on any failure.

  safety.py tokenize IN.bundle
      Each record's name begins with "read" or "refused": what the tokenize
      module must make of its text, which the interpreter must compile. Exits 1
      on any other answer (the formatter's model of the tokenize module,
      tokenize_reading.hpp, against the interpreter).

  safety.py check-widths IN.bundle WIDTH OUT.bundle [WIDTH OUT.bundle ...]
      Each OUT.bundle is format_dump's answer at that width (format_source).
      Every changed text must compile, keep its ast.dump, its STRING and
      COMMENT tokens, its comment lines (in order) and its line terminators
      (no kind of line end the input lacks), and formatting it again at the
      same width must change nothing (format_dump reports "unstable"). A
      failure must be a text the interpreter refuses; a refusal is counted by
      its message; an internal outcome fails. Prints per width the files
      changed, refused, unstable and left with a line over the width, and exits
      1 on any failure.
"""

import re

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


def literal_tokens(text, newline="\n"):
    """The STRING and COMMENT tokens, or None when the tokenize module refuses the text. Its lines are cut at
    "\n" only, as from a file opened in binary; with `newline` "", at every kind of line end."""
    toks = tokenize.generate_tokens(io.StringIO(text, newline=newline).readline)
    try:
        return [(t.type, t.string) for t in toks if t.type in (tokenize.STRING, tokenize.COMMENT)]
    except (tokenize.TokenError, SyntaxError, ValueError):
        return None


def literal_tokens_problem(before, after):
    """Why the result's STRING and COMMENT tokens are not the input's, or None."""
    # The tokenize module reads lines cut at "\n" only, and takes a lone "\r"
    # for no line end: a "\r" followed by a tab or another "\r" stops it, and
    # one followed by a "#" has it read the comment as code. Every tool that
    # tokenizes a file fails on a result it refuses, so it must read the
    # result wherever it read the input; the tokens themselves are compared
    # with the lines cut at every kind of line end, as the compiler cuts them.
    any_cr = "\r" in before or "\r" in after
    if any_cr and literal_tokens(before) is not None and literal_tokens(after) is None:
        return "the tokenize module refuses the result"
    newline = "" if any_cr else "\n"
    if literal_tokens(before, newline) != literal_tokens(after, newline):
        return "STRING or COMMENT tokens differ"
    return None


def node_lines(tree):
    return [(n.lineno, n.end_lineno) for n in ast.walk(tree) if hasattr(n, "end_lineno")]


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
            write_record(bundle, path, text)
            if (kept - 1) // every % LONE_CR_EVERY == 0 and len(text) <= LONE_CR_MAX_BYTES:
                write_record(bundle, path + "#cr", lone_cr_variant(text))


# One sampled file in this many comes again as lone_cr_variant, when it is no
# larger than this: the tokenize module gives each token the whole line it is
# on, and such a text is one line to it.
LONE_CR_EVERY = 4
LONE_CR_MAX_BYTES = 16 << 10


def lone_cr_variant(text):
    """The text with a lone "\r" ending every line, and blanks on every empty line: a
    file the compiler reads as the text, and the tokenize module reads in a way of its
    own (tokenize_reading.hpp)."""
    lines = text.replace("\r\n", "\n").replace("\r", "\n").split("\n")
    return "\r".join(line if line.strip(" \t") else line + "  " for line in lines)


def write_record(bundle, name, text):
    data = text.encode("utf-8")
    bundle.write(b"%d %s\n" % (len(data), name.encode("utf-8")))
    bundle.write(data)


def check(args):
    same_lines_wanted = args[0] == "--same-lines"
    if same_lines_wanted:
        args = args[1:]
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
            tree_before, tree_after = ast.parse(before), ast.parse(after)
            same_tree = ast.dump(tree_before) == ast.dump(tree_after)
            same_lines = not same_lines_wanted or node_lines(tree_before) == node_lines(tree_after)
        except (RecursionError, MemoryError):
            counts["interpreter gave up"] = counts.get("interpreter gave up", 0) + 1
            continue
        if not same_tree:
            failures.append((name, "ast.dump differs"))
            continue
        if not same_lines:
            # The layout moves no token to another line.
            failures.append((name, "a node's lines differ"))
            continue
        problem = literal_tokens_problem(before, after)
        if problem is not None:
            failures.append((name, problem))
    for name, why in failures:
        print("FAIL %s: %s" % (name, why))
    figures = ", ".join("%s %d" % (k, v) for k, v in sorted(counts.items()))
    print("format safety %d.%d: %d files: %s; %d failures" % (
        sys.version_info[0], sys.version_info[1], len(inputs), figures, len(failures)))
    return 1 if failures else 0


def comment_lines(text):
    return [line.strip() for line in text.splitlines() if line.lstrip().startswith("#")]


def terminator_kinds(text):
    return set(re.findall(r"\r\n|\r|\n", text))


def over_width(text, width):
    return any(len(line) > width for line in re.split(r"\r\n|\r|\n", text))


def check_one_width(inputs, width, outputs, failures):
    counts = {"changed": 0, "same": 0, "refused": 0, "failed": 0, "over width": 0}
    for (name, _, before), (_, status, after) in zip(inputs, outputs):
        counts[status] = counts.get(status, 0) + 1
        result = before if status in ("same", "refused", "failed") else after
        if status == "failed":
            if compiles(before, name) is None:
                failures.append((name, "w%d: failed (%s) on a text the interpreter compiles" % (width, after)))
            continue
        if status == "refused":
            key = "refused: " + after.split(":", 1)[1]
            counts[key] = counts.get(key, 0) + 1
        if status == "unstable":
            failures.append((name, "w%d: formatting the result again at this width changes it" % width))
            continue
        if status not in ("same", "refused", "changed"):
            failures.append((name, "w%d %s: %s" % (width, status, after[:200])))
            continue
        if over_width(result, width):
            counts["over width"] += 1
        if status != "changed":
            continue
        problem = compiles(after, name)
        if problem is not None:
            if compiles(before, name) is None:
                failures.append((name, "w%d: the result does not compile: %s" % (width, problem)))
            continue
        try:
            same_tree = ast.dump(ast.parse(before)) == ast.dump(ast.parse(after))
        except (RecursionError, MemoryError):
            continue
        problem = literal_tokens_problem(before, after) if same_tree else None
        if not same_tree:
            failures.append((name, "w%d: ast.dump differs" % width))
        elif problem is not None:
            failures.append((name, "w%d: %s" % (width, problem)))
        elif comment_lines(before) != comment_lines(after):
            failures.append((name, "w%d: comment lines differ" % width))
        elif not terminator_kinds(after) <= (terminator_kinds(before) or {"\n"}):
            failures.append((name, "w%d: line terminators differ" % width))
    return counts


def check_tokenize(args):
    failures = 0
    for name, _, text in read_bundle(args[0], False):
        expected = name.split("-", 1)[0]
        got = "read" if literal_tokens(text) is not None else "refused"
        problem = compiles(text, name)
        if problem is not None or got != expected:
            failures += 1
            print("FAIL %s %r: %s" % (name, text, problem or "tokenize: " + got))
    return 1 if failures else 0


def check_widths(args):
    inputs = read_bundle(args[0], False)
    failures = []
    total = len(inputs)
    for i in range(1, len(args), 2):
        width = int(args[i])
        outputs = read_bundle(args[i + 1], True)
        if [n for n, _, _ in inputs] != [n for n, _, _ in outputs]:
            print("format safety: the bundles name different files")
            return 1
        counts = check_one_width(inputs, width, outputs, failures)
        share = lambda k: 100.0 * counts.get(k, 0) / max(total, 1)
        extra = ", ".join("%s %d" % (k, v) for k, v in sorted(counts.items()) if k.startswith("refused:"))
        print("format safety %d.%d width %d: %d files: changed %.1f%%, refused %.1f%%, unstable %d, "
              "over width %.1f%%%s" % (
                  sys.version_info[0], sys.version_info[1], width, total, share("changed"), share("refused"),
                  counts.get("unstable", 0), share("over width"), "; " + extra if extra else ""))
    for name, why in failures:
        print("FAIL %s: %s" % (name, why))
    print("format safety %d.%d: %d failures" % (sys.version_info[0], sys.version_info[1], len(failures)))
    return 1 if failures else 0


def main():
    sys.setrecursionlimit(100000)
    warnings.simplefilter("ignore")
    if sys.argv[1] == "prepare":
        prepare(sys.argv[2:])
        return 0
    if sys.argv[1] == "check":
        return check(sys.argv[2:])
    if sys.argv[1] == "tokenize":
        return check_tokenize(sys.argv[2:])
    if sys.argv[1] == "check-widths":
        return check_widths(sys.argv[2:])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
