"""The analysis threads, kept from one call to the next: deep inputs one after another on the same thread, and calls
after a fork and at the interpreter's exit. In child interpreters, so that a crash or a hang shows as a failure."""

import subprocess
import sys
import textwrap
import unittest

PRELUDE = r'''
import os
import sys
import warnings

import quillmarsh_core as core
from quillmarsh.models import Settings

s = Settings(profile="strict")
SOURCE = b"import os\ndef f(a, b):\n    return a+b\nx = [1,2 , 3]\n"
# Nearly as deep as the roads accept at 3.12 (2,899 signs: 3.12 compiles 2,994,
# less with C frames above compile(); the roads keep that margin).
DEEP = b"x = " + b"-" * 2800 + b"1\n"


def calls():
    """One result of each entry, batches on several workers."""
    return [core.check_source("a.py", SOURCE, s), core.format_text(SOURCE.decode(), "a.py", 40),
            core.lint_files([("a.py", SOURCE), ("b.py", DEEP), ("c.py", b"y = 2\n")], ["F", "E", "QK"], [], 2),
            core.check_source("deep.py", DEEP, s), core.format_text(DEEP.decode(), "deep.py")]
'''


def run_child(test, body):
    child = subprocess.run([sys.executable, "-c", PRELUDE + textwrap.dedent(body)], capture_output=True, text=True,
                           timeout=600)
    test.assertEqual(child.returncode, 0, child.stderr[-3000:])
    return child.stdout.split()


class KeptThreads(unittest.TestCase):
    def test_deep_inputs_one_after_another(self):
        # The thread's stack is given back between calls and grows again.
        self.assertEqual(run_child(self, r'''
            first = calls()
            assert isinstance(first[3], list) and first[4] is not None, first[3:]
            for _ in range(5):
                assert calls() == first
            print("same")
        '''), ["same"])

    def test_calls_in_a_forked_child_and_at_exit(self):
        # The child of a fork has none of the kept threads and starts its own;
        # the parent goes on with its own. Both then exit with their threads
        # idle.
        self.assertEqual(run_child(self, r'''
            first = calls()
            warnings.simplefilter("ignore", DeprecationWarning)  # fork() in a process with threads
            pid = os.fork()
            if pid == 0:
                os._exit(0 if calls() == first and calls() == first else 1)
            assert calls() == first
            _, status = os.waitpid(pid, 0)
            assert os.waitstatus_to_exitcode(status) == 0, status
            print("forked")
        '''), ["forked"])


if __name__ == "__main__":
    unittest.main()
