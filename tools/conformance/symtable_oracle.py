"""The interpreter's side of the symbol-table conformance test.

Run under the reference interpreter of one tier (tools/pyref --minor N). For
each input it writes one JSON line in the format of `frontend_dump --symtable`:

  {"path": P, "ok": true, "symtable": TEXT}
  {"path": P, "ok": false, "stage": "parse" | "compile", "msg": M, "lineno": L, "offset": O}

TEXT walks the table of _symtable.symtable(source, path, "exec") in pre-order
over each entry's children: per entry a line "KIND NAME LINE" (two spaces per
depth), then per symbol, sorted by the UTF-8 bytes of its name, a line
"NAME FLAGS" one level deeper, FLAGS the raw flags in decimal. A stage "parse"
refusal is one of the parser; "compile" one of the future-import check, the
builder or the analysis. Inputs the system never parses (bytes that are not
UTF-8, coding declarations the interpreter refuses) and tables that exhaust the
interpreter are recorded with a "skip".

  symtable_oracle.py --out OUT.jsonl (--list LIST | --bundle BUNDLE) [--stdlib DIR]
"""

import argparse
import ast
import json
import os
import sys
import warnings

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import _symtable  # noqa: E402

from oracle import emit, utf8_text  # noqa: E402

KINDS = {}
for attr, kind in (("TYPE_FUNCTION", "Function"), ("TYPE_CLASS", "Class"), ("TYPE_MODULE", "Module"),
                   ("TYPE_ANNOTATION", "Annotation"), ("TYPE_TYPE_VAR_BOUND", "TypeVarBound"),
                   ("TYPE_TYPE_VARIABLE", "TypeVarBound"), ("TYPE_TYPE_ALIAS", "TypeAlias"),
                   ("TYPE_TYPE_PARAM", "TypeParams"), ("TYPE_TYPE_PARAMETERS", "TypeParams")):
    if hasattr(_symtable, attr):
        KINDS[getattr(_symtable, attr)] = kind


def table_text(top):
    out = []
    pending = [(top, 0)]
    while pending:
        entry, depth = pending.pop()
        out.append("%s%s %s %d\n" % ("  " * depth, KINDS[entry.type], entry.name, entry.lineno))
        for name in sorted(entry.symbols, key=lambda n: n.encode("utf-8", "surrogatepass")):
            out.append("%s%s %d\n" % ("  " * (depth + 1), name, entry.symbols[name]))
        for child in reversed(entry.children):
            pending.append((child, depth + 1))
    return "".join(out)


def record(path, source):
    try:
        compile(source, path, "exec", ast.PyCF_ONLY_AST)
    except SyntaxError as e:
        if e.msg.startswith("encoding problem"):
            return {"path": path, "ok": False, "skip": "coding declaration refused by the interpreter"}
        return {"path": path, "ok": False, "stage": "parse", "msg": e.msg,
                "lineno": e.lineno or 0, "offset": e.offset or 0}
    except (RecursionError, MemoryError) as e:
        return {"path": path, "ok": False, "skip": "interpreter gave up", "msg": type(e).__name__}
    except ValueError as e:
        return {"path": path, "ok": False, "stage": "parse", "msg": str(e), "lineno": 0, "offset": 0}
    try:
        top = _symtable.symtable(source, path, "exec")
        return {"path": path, "ok": True, "symtable": table_text(top)}
    except SyntaxError as e:
        return {"path": path, "ok": False, "stage": "compile", "msg": e.msg,
                "lineno": e.lineno or 0, "offset": e.offset or 0}
    except (RecursionError, MemoryError) as e:
        return {"path": path, "ok": False, "skip": "interpreter gave up", "msg": type(e).__name__}


def bundle_records(path):
    with open(path, "rb") as f:
        data = f.read()
    i = 0
    while i < len(data):
        eol = data.index(b"\n", i)
        size, name = data[i:eol].split(b" ", 1)
        start = eol + 1
        end = start + int(size)
        yield name.decode("utf-8"), data[start:end].decode("utf-8")
        i = end


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--list")
    ap.add_argument("--bundle")
    # Unused here: naming the folder lets the 3.14 runner make it visible.
    ap.add_argument("--stdlib")
    args = ap.parse_args()
    sys.setrecursionlimit(100000)
    warnings.simplefilter("ignore")
    with open(args.out, "w", encoding="utf-8") as out:
        if args.list:
            with open(args.list, encoding="utf-8") as f:
                paths = [line.rstrip("\n") for line in f if line.strip()]
            for path in paths:
                with open(path, "rb") as f:
                    raw = f.read()
                if utf8_text(raw) is None:
                    emit(out, {"path": path, "ok": False, "skip": "not utf-8"})
                    continue
                emit(out, record(path, raw))
        if args.bundle:
            for name, text in bundle_records(args.bundle):
                emit(out, record(name, text))


if __name__ == "__main__":
    main()
