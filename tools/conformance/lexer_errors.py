"""Compiles each case of a case file with the running interpreter's parser
(compile(..., ast.PyCF_ONLY_AST)) and writes what it reports.

    tools/pyref --minor N tools/conformance/lexer_errors.py CASES OUT

CASES holds one case per line: a Python expression giving the source text (a
string literal, or e.g. "'(' * 201"); blank lines and lines starting with "#"
are skipped. OUT gets one line per case: the source's UTF-8 bytes in
hexadecimal, then "OK" or the message, line and offset, separated by tabs.
"""

import ast
import sys
import warnings

warnings.simplefilter("ignore")
cases_path, out_path = sys.argv[1], sys.argv[2]
with open(cases_path, encoding="utf-8") as f, open(out_path, "w", encoding="utf-8") as out:
    for raw in f:
        raw = raw.rstrip("\n")
        if not raw.strip() or raw.lstrip().startswith("#"):
            continue
        source = eval(raw, {"__builtins__": {}})
        try:
            compile(source, "f", "exec", ast.PyCF_ONLY_AST)
            result = "OK"
        except SyntaxError as e:
            result = "%s\t%s\t%s" % (e.msg, e.lineno, e.offset)
        except (ValueError, MemoryError, RecursionError) as e:
            result = "%s\t0\t0" % type(e).__name__
        out.write("%s\t%s\n" % (source.encode("utf-8").hex(), result))
