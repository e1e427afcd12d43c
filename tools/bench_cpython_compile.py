"""CPython's compile() over a list of files, the measure that
bench/check_road_bench compares with:

  tools/pyref --minor 12 tools/bench_cpython_compile.py --list FILE [--rounds N]

Reads every listed file into memory first, then runs compile() on each in this
one process and prints, for the compile phase alone (the fastest of the rounds):

  files=N bytes=B refused=R seconds=S
"""

import argparse
import time
import warnings


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--list", required=True)
    ap.add_argument("--rounds", type=int, default=1)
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
        start = time.perf_counter()
        for path, src in sources:
            try:
                compile(src, path, "exec")
            except (SyntaxError, ValueError, RecursionError, MemoryError):
                refused += 1
        seconds = time.perf_counter() - start
        best = seconds if best is None else min(best, seconds)
    print(f"files={len(sources)} bytes={total} refused={refused} seconds={best:.3f}")


if __name__ == "__main__":
    main()
