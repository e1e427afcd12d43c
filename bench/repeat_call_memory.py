"""Resident memory and time of repeated batch calls over a standard library.

    PYTHONPATH=build/python:python python3.12 bench/repeat_call_memory.py [FOLDER] [--calls 3] [--jobs 0]

Reads every .py file of the folder (default: the running interpreter's
standard library), then calls lint_files (all F, E and QK codes) and
check_files (all QX groups, strict profile) over it several times in one
process, and prints after each call its wall time, the processor time and
the page faults of the whole process (what memory given back at the end of a
call costs the next one: its pages are mapped in again), and the process's
resident memory (from /proc/self/statm), against the resident memory before
the first call. The results of a call are dropped before the memory is read.
"""

import argparse
import os
import resource
import sys
import sysconfig
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "check"))

import quillmarsh_core  # noqa: E402
from check_tree import python_files  # noqa: E402
from lint_files_bench import read_snapshots  # noqa: E402
from quillmarsh.models import Settings  # noqa: E402


def resident_mb():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / 1e6


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder", nargs="?", default=sysconfig.get_paths()["stdlib"])
    parser.add_argument("--calls", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=0)
    args = parser.parse_args()
    paths = python_files(args.folder)
    snapshots = read_snapshots(paths)
    settings = Settings(profile="strict", select=["QX"])
    print(f"{len(paths)} files, {sum(len(b) for _, b in snapshots) / 1e6:.1f} MB, "
          f"load average {os.getloadavg()[0]:.1f}; resident before the first call {resident_mb():.1f} MB")
    calls = [("lint_files", lambda: quillmarsh_core.lint_files(snapshots, ["F", "E", "QK"], [], args.jobs)),
             ("check_files", lambda: quillmarsh_core.check_files(paths, settings, args.jobs))]
    for name, call in calls:
        for k in range(1, args.calls + 1):
            before = resource.getrusage(resource.RUSAGE_SELF)
            start = time.perf_counter()
            result = call()
            seconds = time.perf_counter() - start
            after = resource.getrusage(resource.RUSAGE_SELF)
            del result
            cpu = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
            print(f"{name} call {k}: {seconds:.3f} s, CPU {cpu:.2f} s, {after.ru_minflt - before.ru_minflt} page faults,"
                  f" resident {resident_mb():.1f} MB")


if __name__ == "__main__":
    main()
