"""The interpreter's verdict on each file of a list, one JSON line per file:
{"path": P, "parse": true|false, "compile": true|false}. "parse" is whether
ast.parse accepts the bytes, "compile" whether compile() does (a file that
parses may still be refused by the compile-time checks).

    tools/pyref --minor N tools/check_road/oracle.py LIST OUT
"""
import ast
import json
import sys
import warnings


def verdict(path):
    with open(path, "rb") as f:
        src = f.read()
    try:
        compile(src, path, "exec")
        return True, True
    except (SyntaxError, ValueError):
        pass
    try:
        ast.parse(src, path)
        return True, False
    except (SyntaxError, ValueError):
        return False, False


def main():
    warnings.simplefilter("ignore")
    paths = open(sys.argv[1], encoding="utf-8").read().splitlines()
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        for path in paths:
            parses, compiles = verdict(path)
            out.write(json.dumps({"path": path, "parse": parses, "compile": compiles}) + "\n")


if __name__ == "__main__":
    main()
