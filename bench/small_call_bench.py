"""The cost of one small call: each entry on a one-line input, against compile().

    PYTHONPATH=build/python:python python3.12 bench/small_call_bench.py [--calls 2000] [--runs 5]

Times a loop of calls for check_source, format_text and lint_files (one
snapshot) on "x = 1\n", and compile() of the same line for scale. Prints the
best and the median per-call time over the runs, in milliseconds, with the
load average of the machine, since other work on it skews the times.
"""

import argparse
import os
import statistics
import time

import quillmarsh_core
from quillmarsh.models import Settings

LINE = "x = 1\n"


def per_call(call, calls, runs):
    call()
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        for _ in range(calls):
            call()
        times.append((time.perf_counter() - start) / calls * 1e3)
    return min(times), statistics.median(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--calls", type=int, default=2000)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    settings = Settings()
    raw = LINE.encode()
    entries = [
        ("compile", lambda: compile(LINE, "a.py", "exec")),
        ("check_source", lambda: quillmarsh_core.check_source("a.py", raw, settings)),
        ("format_text", lambda: quillmarsh_core.format_text(LINE, "a.py")),
        ("format_text width=79", lambda: quillmarsh_core.format_text(LINE, "a.py", 79)),
        ("lint_files", lambda: quillmarsh_core.lint_files([("a.py", raw)], ["F", "E", "QK"], [])),
    ]
    print(f"{os.cpu_count()} logical processors, load average {os.getloadavg()[0]:.1f}")
    for name, call in entries:
        best, median = per_call(call, args.calls, args.runs)
        print(f"{name}: best {best:.4f} ms, median {median:.4f} ms per call")


if __name__ == "__main__":
    main()
