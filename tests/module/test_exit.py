"""An interpreter that exits while daemon threads are inside the module's calls ends cleanly.

At exit the interpreter runs the process's exit handlers while the native work
of those calls goes on, and ends every thread that takes its lock again from
then on by unwinding it (pthread_exit). Each run is a child interpreter whose
threads loop on one function until the main thread leaves; the exit lands at
a different point of the calls in each run, so a fault shows in some of them.
"""

import subprocess
import sys
import unittest

from module_support import stdlib_files

CHILD = r'''
import sys
import threading
import time

import quillmarsh_core as core
from module_support import settings

entry, delay, paths = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
snapshots = []
for path in paths:
    with open(path, "rb") as f:
        snapshots.append((path, f.read()))
strict = settings(profile="strict")
ready = threading.Barrier(5)


def loop(k):
    path, raw = snapshots[k * 7]
    text = raw.decode("utf-8", "replace")
    ready.wait()
    while True:
        if entry == "check_files":
            core.check_files(paths, strict, 2)
        elif entry == "lint_files":
            core.lint_files(snapshots, ["E", "F", "QK"], [], 2)
        elif entry == "check_source":
            core.check_source(path, raw, strict)
        else:
            core.format_text(text, path, 79)


for k in range(4):
    threading.Thread(target=loop, args=(k,), daemon=True).start()
ready.wait()
time.sleep(delay)
'''

ENTRIES = ("check_files", "lint_files", "check_source", "format_text")
RUNS = 40
AT_ONCE = 4


class ExitDuringCalls(unittest.TestCase):
    def test_exit_while_daemon_threads_are_inside_each_function(self):
        paths = stdlib_files(80)
        self.assertEqual(len(paths), 80)
        for entry in ENTRIES:
            with self.subTest(entry=entry):
                failures = []
                delays = ["%.3f" % (0.1 * run / RUNS) for run in range(RUNS)]
                for start in range(0, RUNS, AT_ONCE):
                    children = [subprocess.Popen([sys.executable, "-c", CHILD, entry, delay, *paths], stdout=subprocess.PIPE,
                                                 stderr=subprocess.PIPE, text=True)
                                for delay in delays[start:start + AT_ONCE]]
                    for child in children:
                        out, err = child.communicate(timeout=300)
                        if child.returncode != 0 or out or err:
                            failures.append((child.returncode, err[-600:]))
                self.assertEqual(failures, [], f"{len(failures)} of {RUNS} runs failed")


if __name__ == "__main__":
    unittest.main()
