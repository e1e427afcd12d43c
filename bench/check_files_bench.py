"""check_files over a standard library from CPython, reading included, for several job counts.

    PYTHONPATH=build/python:python python3.12 bench/check_files_bench.py [FOLDER] [--jobs 1,0] [--runs 3]

Prints the best and the median wall time of each job count, the scaling
against the first, the CPU time of the whole process and of the calling thread
(the part no worker can take over), and the load average of the machine, since
other work on it skews the wall times.
"""

import argparse
import os
import statistics
import sys
import sysconfig
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "check"))

import quillmarsh_core  # noqa: E402
from check_tree import python_files  # noqa: E402
from quillmarsh.models import Settings  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder", nargs="?", default=sysconfig.get_paths()["stdlib"])
    parser.add_argument("--jobs", default="1,0")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    paths = python_files(args.folder)
    settings = Settings()
    size = sum(os.path.getsize(p) for p in paths)
    print(f"{len(paths)} files, {size / 1e6:.1f} MB, {os.cpu_count()} logical processors, "
          f"load average {os.getloadavg()[0]:.1f}")
    first = None
    for jobs in (int(j) for j in args.jobs.split(",")):
        times, process, caller = [], [], []
        for _ in range(args.runs):
            start, start_process, start_caller = time.perf_counter(), time.process_time(), time.thread_time()
            quillmarsh_core.check_files(paths, settings, jobs)
            times.append(time.perf_counter() - start)
            process.append(time.process_time() - start_process)
            caller.append(time.thread_time() - start_caller)
        best = min(times)
        first = first or best
        print(f"jobs={jobs}: best {best:.3f} s, median {statistics.median(times):.3f} s, "
              f"{first / best:.2f}x the first; CPU {min(process):.3f} s, "
              f"calling thread {min(caller):.3f} s")


if __name__ == "__main__":
    main()
