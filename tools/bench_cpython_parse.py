"""CPython's own parse throughput over a list of files, the measure that
bench/parse_corpus compares with (and, with --compile, its compile() throughput,
the measure of bench/check_road_bench):

  tools/pyref --minor 12 tools/bench_cpython_parse.py --list FILE [--compile]

Reads every listed file into memory first, then runs ast.parse (or compile())
on each in this one process and prints, for that phase alone:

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
    ap.add_argument("--compile", action="store_true", help="compile() instead of ast.parse")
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
            if args.compile:
                compile(src, "<bench>", "exec")
            else:
                ast.parse(src)
        except (SyntaxError, ValueError, RecursionError, MemoryError):
            refused += 1
    seconds = time.perf_counter() - start
    print("files=%d bytes=%d refused=%d seconds=%.3f" % (len(sources), total, refused, seconds))


if __name__ == "__main__":
    main()
