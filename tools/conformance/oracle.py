"""The interpreter's side of the front-end conformance test.

Run under the reference interpreter of one tier (tools/pyref --minor N). For
each input it writes one JSON line in the format of the frontend_dump driver:

  {"path": P, "ok": true, "dump": D, "posdump": S}
  {"path": P, "ok": false, "stage": "parse", "msg": M, "lineno": L, "offset": O}

An input that parses is then compiled (compile(source, path, "exec",
dont_inherit=True)); a SyntaxError there gives "stage": "compile".
D is ast.dump in its 3.12 form (show_empty=True from 3.13 on); S lists every
node that has a position, depth first in field order, as
Type@line:col-end_line:end_col. A file whose bytes are not UTF-8 is recorded
with "skip": "not utf-8" (the system refuses such files before parsing), a
file whose coding declaration the interpreter refuses ("encoding problem")
with a "skip" too, and a parse that exhausts the interpreter (RecursionError,
MemoryError) with "skip": "interpreter gave up".

  oracle.py --files OUT.jsonl [--snippets OUT.jsonl --bundle OUT.bundle] LIST

LIST names one file per line. With --snippets, every top-level simple
statement of every file that parses is cut out (from its first to its last
byte, as the tree gives them), parsed alone and recorded under the name
"PATH:LINE:COL"; the snippets themselves go to the bundle for the driver
(records of "<byte length> <name>\\n" followed by the UTF-8 text).
"""

import argparse
import ast
import codecs
import json
import re
import sys
import warnings

SHOW_EMPTY = sys.version_info >= (3, 13)
COMPOUND = (
    ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef, ast.For, ast.AsyncFor,
    ast.While, ast.If, ast.With, ast.AsyncWith, ast.Match, ast.Try,
) + ((ast.TryStar,) if hasattr(ast, "TryStar") else ())
CODING = re.compile(rb"^[ \t\f]*#.*?coding[:=][ \t]*([-\w.]+)")
UTF8_NAMES = {"utf8", "utf-8", "utf_8", "utf8-sig", "utf-8-sig"}


def dump(tree):
    if SHOW_EMPTY:
        return ast.dump(tree, show_empty=True)
    return ast.dump(tree)


def posdump(tree):
    out = []

    def walk(node):
        if hasattr(node, "lineno") and hasattr(node, "col_offset"):
            out.append("%s@%d:%d-%d:%d" % (type(node).__name__, node.lineno, node.col_offset,
                                           node.end_lineno, node.end_col_offset))
        for child in ast.iter_child_nodes(node):
            walk(child)

    walk(tree)
    return " ".join(out)


def utf8_text(raw):
    """The decoded text when the system would accept the bytes, else None."""
    body = raw[3:] if raw.startswith(codecs.BOM_UTF8) else raw
    for line in body.splitlines()[:2]:
        m = CODING.match(line)
        if m and m.group(1).decode("ascii").lower() not in UTF8_NAMES:
            return None
    try:
        return body.decode("utf-8")
    except UnicodeDecodeError:
        return None


def parse_record(path, source):
    """(record, tree or None) for one source (bytes or str)."""
    try:
        tree = compile(source, path, "exec", ast.PyCF_ONLY_AST)
    except SyntaxError as e:
        if e.msg.startswith("encoding problem"):
            # The interpreter's own decoding refused the declaration; what the
            # system accepts is decided before parsing, not by the parser.
            return {"path": path, "ok": False, "skip": "coding declaration refused by the interpreter",
                    "msg": e.msg}, None
        return {"path": path, "ok": False, "stage": "parse", "msg": e.msg,
                "lineno": e.lineno or 0, "offset": e.offset or 0}, None
    except (RecursionError, MemoryError) as e:
        return {"path": path, "ok": False, "skip": "interpreter gave up",
                "msg": type(e).__name__}, None
    except ValueError as e:  # e.g. null bytes on older versions
        return {"path": path, "ok": False, "stage": "parse", "msg": str(e),
                "lineno": 0, "offset": 0}, None
    try:
        # What the system refuses after parsing: the compiler's own errors.
        compile(source, path, "exec", dont_inherit=True)
    except SyntaxError as e:
        return {"path": path, "ok": False, "stage": "compile", "msg": e.msg,
                "lineno": e.lineno or 0, "offset": e.offset or 0}, tree
    except (RecursionError, MemoryError) as e:
        return {"path": path, "ok": False, "skip": "interpreter gave up",
                "msg": type(e).__name__}, None
    try:
        return {"path": path, "ok": True, "dump": dump(tree), "posdump": posdump(tree)}, tree
    except (RecursionError, MemoryError) as e:
        return {"path": path, "ok": False, "skip": "interpreter gave up",
                "msg": type(e).__name__}, None


def snippets(text, tree):
    """(line, col, source) of each top-level simple statement."""
    data = text.encode("utf-8")
    starts = [0]
    for m in re.finditer(rb"\r\n|\r|\n", data):
        starts.append(m.end())
    for stmt in tree.body:
        if isinstance(stmt, COMPOUND):
            continue
        a = starts[stmt.lineno - 1] + stmt.col_offset
        b = starts[stmt.end_lineno - 1] + stmt.end_col_offset
        yield stmt.lineno, stmt.col_offset, data[a:b]


def emit(stream, record):
    stream.write(json.dumps(record, ensure_ascii=True))
    stream.write("\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--files", required=True)
    ap.add_argument("--snippets")
    ap.add_argument("--bundle")
    # Unused here: naming the folder on the command line lets the 3.14 runner
    # make it visible to the interpreter.
    ap.add_argument("--stdlib")
    ap.add_argument("list")
    args = ap.parse_args()
    sys.setrecursionlimit(100000)
    warnings.simplefilter("ignore")  # SyntaxWarning of invalid escapes and the like
    with open(args.list, encoding="utf-8") as f:
        paths = [line.rstrip("\n") for line in f if line.strip()]
    files = open(args.files, "w", encoding="utf-8")
    snips = open(args.snippets, "w", encoding="utf-8") if args.snippets else None
    bundle = open(args.bundle, "wb") if args.bundle else None
    for path in paths:
        with open(path, "rb") as f:
            raw = f.read()
        text = utf8_text(raw)
        if text is None:
            emit(files, {"path": path, "ok": False, "skip": "not utf-8"})
            continue
        record, tree = parse_record(path, raw)
        emit(files, record)
        if snips is None or tree is None:
            continue
        for line, col, src in snippets(text, tree):
            name = "%s:%d:%d" % (path, line, col)
            bundle.write(b"%d %s\n" % (len(src), name.encode("utf-8")))
            bundle.write(src)
            emit(snips, parse_record(name, src.decode("utf-8"))[0])
    files.close()
    if snips:
        snips.close()
        bundle.close()


if __name__ == "__main__":
    main()
