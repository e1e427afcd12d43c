"""CPython's compile() over a list of files, the measure that
bench/compile_stdlib compares with:

  tools/pyref --minor 12 tools/bench_cpython_compile.py --list FILE [--rounds N]

Reads every listed file into memory first, then runs compile(source, path,
"exec", dont_inherit=True) on each in this one process (the best of N rounds
of process time counts) and prints

  files=N bytes=B refused=R seconds=S

A file the interpreter refuses (SyntaxError, or it gives up on RecursionError
or MemoryError) counts as refused.
"""

import argparse
import time
import warnings


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--list", required=True)
    ap.add_argument("--rounds", type=int, default=3)
    args = ap.parse_args()
    with open(args.list, encoding="utf-8") as f:
        paths = [line.strip() for line in f if line.strip()]
    sources = []
    for p in paths:
        with open(p, "rb") as f:
            sources.append((p, f.read()))
    total = sum(len(s) for _, s in sources)
    warnings.simplefilter("ignore")
    best = None
    for _ in range(max(1, args.rounds)):
        refused = 0
        start = time.process_time()
        for path, src in sources:
            try:
                compile(src, path, "exec", dont_inherit=True)
            except (SyntaxError, ValueError, RecursionError, MemoryError):
                refused += 1
        seconds = time.process_time() - start
        best = seconds if best is None else min(best, seconds)
    print("files=%d bytes=%d refused=%d seconds=%.3f" % (len(sources), total, refused, best))


if __name__ == "__main__":
    main()
