"""Checks every .py file under a folder with quillmarsh_core.check_files and sums up.

    check_tree.py FOLDER [--jobs N]

Prints the files checked, the files handed back (refused by the native check
road and answered by the interpreter: no result or a QX001), the findings per
code and the time taken, reading included.
"""

import argparse
import collections
import os
import sys
import time

import quillmarsh_core
from quillmarsh.models import Settings


def python_files(folder):
    if os.path.isfile(folder):
        return [folder]
    found = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        found.extend(os.path.join(root, name) for name in sorted(files) if name.endswith(".py"))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--jobs", type=int, default=0)
    args = parser.parse_args()
    paths = python_files(args.folder)
    start = time.perf_counter()
    results = quillmarsh_core.check_files(paths, Settings(), args.jobs)
    elapsed = time.perf_counter() - start
    codes = collections.Counter(entry[3] for result in results if result for entry in result)
    handed_back = sum(1 for result in results if result is None or any(e[3] == "QX001" for e in result))
    print(f"files checked: {len(paths)}")
    print(f"files handed back: {handed_back}")
    print("findings per code:")
    for code, count in sorted(codes.items()):
        print(f"  {code} {count}")
    print(f"time: {elapsed:.3f} s with jobs={args.jobs} ({os.cpu_count()} logical processors)")


if __name__ == "__main__":
    sys.exit(main())
