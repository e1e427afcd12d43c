"""lint_files over a standard library (all F, E4, E7, E9 and QK codes selected), against the peers.

    PYTHONPATH=build/python:python python3.12 bench/lint_files_bench.py [FOLDER] [--jobs 1,0] [--runs 3] [--peers]

Reads every .py file of the folder (default: the running interpreter's
standard library) into (path, bytes) snapshots, then times lint_files for each
job count (best and median of the runs; reading is not timed) and gives the
throughput in MB/s. With --peers it also times, once each over the same files,
Debian's `flake8 --select F,E4,E7,E9 -j8` and plain `pyflakes3`, and prints
how many times faster the fastest lint_files run was.
"""

import argparse
import os
import statistics
import subprocess
import sys
import sysconfig
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "check"))

import quillmarsh_core  # noqa: E402
from check_tree import python_files  # noqa: E402

SELECT = ["F", "E4", "E7", "E9", "QK"]


def read_snapshots(paths):
    """The (path, bytes) snapshot of each file."""
    snapshots = []
    for p in paths:
        with open(p, "rb") as f:
            snapshots.append((p, f.read()))
    return snapshots


def timed_peer(command, paths):
    start = time.perf_counter()
    for i in range(0, len(paths), 2000):
        subprocess.run(command + paths[i:i + 2000], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder", nargs="?", default=sysconfig.get_paths()["stdlib"])
    parser.add_argument("--jobs", default="1,0")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--peers", action="store_true")
    args = parser.parse_args()
    paths = python_files(args.folder)
    snapshots = read_snapshots(paths)
    megabytes = sum(len(b) for _, b in snapshots) / 1e6
    print(f"{len(paths)} files, {megabytes:.1f} MB, {os.cpu_count()} logical processors")
    best_of_all = None
    for jobs in (int(j) for j in args.jobs.split(",")):
        times = []
        for _ in range(args.runs):
            start = time.perf_counter()
            results = quillmarsh_core.lint_files(snapshots, SELECT, [], jobs)
            times.append(time.perf_counter() - start)
        best = min(times)
        best_of_all = min(best, best_of_all or best)
        findings = sum(len(r) for r in results if r)
        refused = sum(r is None for r in results)
        print(f"jobs={jobs}: best {best:.3f} s, median {statistics.median(times):.3f} s, "
              f"{megabytes / best:.1f} MB/s; {findings} findings, {refused} files without result")
    if args.peers:
        for name, command in (("flake8 -j8", ["flake8", "--isolated", "--select", "F,E4,E7,E9", "-j", "8"]),
                              ("pyflakes", ["pyflakes3"])):
            seconds = timed_peer(command, paths)
            print(f"{name}: {seconds:.1f} s, {seconds / best_of_all:.0f}x the fastest lint_files run")


if __name__ == "__main__":
    main()
