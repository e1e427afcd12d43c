"""CPython's own parse throughput over a list of files, the measure that
bench/parse_corpus compares with:

  tools/pyref --minor 12 tools/bench_cpython_parse.py --list FILE

Reads every listed file into memory first, then runs ast.parse on each in this
one process and prints, for the parse phase alone:

  files=N bytes=B refused=R seconds=S

A file the interpreter refuses (SyntaxError, or it gives up on RecursionError
or MemoryError) counts as refused.
"""

import argparse
import ast
import time
import warnings


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--list", required=True)
    args = ap.parse_args()
    with open(args.list, encoding="utf-8") as f:
        paths = [line.strip() for line in f if line.strip()]
    sources = []
    for p in paths:
        with open(p, "rb") as f:
            sources.append(f.read())
    total = sum(len(s) for s in sources)
    refused = 0
    warnings.simplefilter("ignore")
    start = time.perf_counter()
    for src in sources:
        try:
            ast.parse(src)
        except (SyntaxError, ValueError, RecursionError, MemoryError):
            refused += 1
    seconds = time.perf_counter() - start
    print("files=%d bytes=%d refused=%d seconds=%.3f" % (len(sources), total, refused, seconds))


if __name__ == "__main__":
    main()
