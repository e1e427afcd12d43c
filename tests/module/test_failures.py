"""Calls that could end the interpreter come back as Python errors: lengths that overstate or fail, allocations that
fail, files too large to hold, analysis threads that cannot start. Each runs in a child interpreter, so that a crash shows
as a failed case instead of ending the test run."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

PRELUDE = r'''
import errno
import os
import resource
import sys

import quillmarsh_core as core
from quillmarsh.models import Settings

s = Settings()


def cap_address_space(extra):
    """Caps the address space at what the process uses now plus `extra` bytes."""
    with open("/proc/self/statm") as f:
        used = int(f.read().split()[0]) * os.sysconf("SC_PAGE_SIZE")
    hard = resource.getrlimit(resource.RLIMIT_AS)[1]
    resource.setrlimit(resource.RLIMIT_AS, (used + extra, hard))


def outcome(call):
    """What a call gives: 'ok', or the exception's type name, text and notes."""
    try:
        call()
    except BaseException as e:
        return (type(e).__name__, str(e), getattr(e, "__notes__", []))
    return "ok"
'''


def folder_with(test, files):
    """A temporary folder (removed after the test) holding the files; their paths."""
    folder = tempfile.TemporaryDirectory()
    test.addCleanup(folder.cleanup)
    paths = []
    for name, content in files:
        paths.append(os.path.join(folder.name, name))
        with open(paths[-1], "wb") as f:
            f.write(content)
    return paths


def run_child(test, body, *args):
    """Runs PRELUDE and `body` in a child interpreter; its standard output and error."""
    child = subprocess.run([sys.executable, "-c", PRELUDE + textwrap.dedent(body), *args], capture_output=True,
                           text=True, timeout=600)
    test.assertEqual(child.returncode, 0, child.stderr[-3000:])
    return child.stdout, child.stderr


class SizeHints(unittest.TestCase):
    def test_lengths_that_overstate_or_fail(self):
        [good] = folder_with(self, [("good.py", b"import os\nx = 1\n")])
        stdout, _ = run_child(self, r'''
            class Overstated(list):
                """A list whose length claims far more items than it yields."""
                def __init__(self, items, length):
                    super().__init__(items)
                    self.length = length

                def __len__(self):
                    return self.length

            class LengthFails(list):
                def __len__(self):
                    raise RuntimeError("no length")

            good = sys.argv[1]
            snapshot = ("a.py", b"import os\nx = 1\n")
            not_str = ("TypeError", "'int' object is not an instance of 'str'")
            table = [
                (lambda: core.check_files(range(10**12), s), not_str + (["while processing 'paths'"],)),
                (lambda: core.lint_files([], range(10**10), []), not_str + (["while processing 'select'"],)),
                (lambda: core.lint_files([], [], range(10**10)), not_str + (["while processing 'ignore'"],)),
                (lambda: core.lint_files(range(10**10), [], []),
                 ("TypeError", "'int' object is not an instance of 'tuple'", ["while processing 'snapshots'"])),
            ]
            for call, expected in table:
                got = outcome(call)
                assert got == expected, got
                print("refused")
            # A length that overstates serves as a hint only: the items seen decide.
            for length in (10**15, sys.maxsize):
                assert core.check_files(Overstated([good], length), s) == core.check_files([good], s)
                assert (core.lint_files(Overstated([snapshot], length), Overstated(["F"], length),
                                        Overstated([], length))
                        == core.lint_files([snapshot], ["F"], []))
                settings = Settings(select=Overstated(["QX"], length))
                assert core.check_source("a.py", snapshot[1], settings) == core.check_source("a.py", snapshot[1], s)
                print("hinted")
            assert core.check_files(LengthFails([good]), s) == core.check_files([good], s)
            print("hinted")
            # An interrupt, an exit or exhausted memory while the length is asked
            # is no answer about the sequence: it goes on, as from list().
            for kind in (KeyboardInterrupt, SystemExit, MemoryError):
                class LengthRaises(list):
                    def __len__(self):
                        raise kind("while asked for a length")

                raised = (kind.__name__, "while asked for a length")
                for call, note in [
                    (lambda: core.check_files(LengthRaises([good]), s), ["while processing 'paths'"]),
                    (lambda: core.lint_files(LengthRaises([snapshot]), [], []), ["while processing 'snapshots'"]),
                    (lambda: core.lint_files([snapshot], LengthRaises(["F"]), []), ["while processing 'select'"]),
                    (lambda: core.lint_files([snapshot], [], LengthRaises([])), ["while processing 'ignore'"]),
                    (lambda: core.check_source("a.py", snapshot[1], Settings(ignore=LengthRaises([]))), []),
                ]:
                    got = outcome(call)
                    assert got == raised + (note,), got
                print("raised")
        ''', good)
        self.assertEqual(stdout.split(), ["refused"] * 4 + ["hinted"] * 3 + ["raised"] * 3)


class AllocationFailures(unittest.TestCase):
    def test_a_file_too_large_to_hold(self):
        good, huge = folder_with(self, [("good.py", b"x = 1\n"), ("huge.py", b"")])
        os.truncate(huge, 2**40)  # sparse: a terabyte of nothing
        stdout, _ = run_child(self, r'''
            good, huge = sys.argv[1], sys.argv[2]
            cap_address_space(1 << 30)
            got = outcome(lambda: core.check_files([good, huge], s))
            assert got in (("OSError", huge + ": " + os.strerror(errno.ENOMEM), []),
                           ("MemoryError", "", [])), got
            print("refused")
        ''', good, huge)
        self.assertEqual(stdout.split(), ["refused"])

    def test_analysis_out_of_memory_raises_memory_error(self):
        # Each entry runs once to start its threads; then the address space is
        # capped well below what a 60 MB input takes to analyse.
        stdout, stderr = run_child(self, r'''
            big = b"x = [" + b"1, " * 20_000_000 + b"]\n"
            text = big.decode()
            calls = [
                lambda raw, text: core.check_source("a.py", raw, s),
                lambda raw, text: core.lint_files([("a.py", raw)], ["F", "E"], [], 1),
                lambda raw, text: core.format_text(text, "a.py", 79),
            ]
            for call in calls:
                assert outcome(lambda: call(b"x = 1\n", "x = 1\n")) == "ok"
            cap_address_space(256 << 20)
            for call in calls:
                got = outcome(lambda: call(big, text))
                assert got[0] == "MemoryError", got
                print("refused")
            resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
            for call in calls:
                assert outcome(lambda: call(b"x = 1\n", "x = 1\n")) == "ok"
        ''')
        self.assertEqual(stdout.split(), ["refused"] * 3)
        self.assertEqual(stderr, "")


class ThreadsThatCannotStart(unittest.TestCase):
    # An analysis thread that cannot be started is a limit of the machine: every
    # entry raises the same OSError, which an `except Exception` catches, and
    # reports nothing on standard error.
    def test_no_thread_can_start(self):
        # Before any call no analysis thread exists; with the address space
        # capped, none can be started.
        stdout, stderr = run_child(self, r"""
            good = sys.argv[1]
            snapshots = [("a.py", b"x = 1\n"), ("b.py", b"y = 2\n")]
            calls = [
                lambda: core.check_source("a.py", b"x = 1\n", s),
                lambda: core.format_text("x = 1\n", "a.py"),
                lambda: core.check_files([good, good], s),
                lambda: core.check_files([good, good], s, 2),
                lambda: core.lint_files(snapshots, ["F"], []),
                lambda: core.lint_files(snapshots, ["F"], [], 2),
            ]
            cap_address_space(16 << 20)
            expected = ("OSError", "an analysis thread cannot be started: " + os.strerror(errno.EAGAIN), [])
            for call in calls:
                try:
                    call()
                except Exception as e:
                    got = (type(e).__name__, str(e), getattr(e, "__notes__", []))
                    assert got == expected, got
                    print("refused")
            resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
            assert core.format_text("x=1\n", "a.py") == "x = 1\n"
            assert core.lint_files(snapshots, ["F"], [], 2) == [[], []]
        """, *folder_with(self, [("good.py", b"x = 1\n")]))
        self.assertEqual(stdout.split(), ["refused"] * 6)
        self.assertEqual(stderr, "")

    def test_one_thread_and_no_room_for_more(self):
        # One analysis thread is kept from the calls before, and the address
        # space is capped: no other can be started. The single-file calls and
        # the batches left to choose their threads (jobs 0) run on that one; a
        # batch that asks for two raises OSError.
        paths = folder_with(self, [("a.py", b"import os\n"), ("b.py", b"x=1\n"), ("c.py", b"def f(:\n"),
                                   ("d.py", b"y = 2\n")])
        stdout, stderr = run_child(self, r"""
            paths = sys.argv[1:]
            snapshots = [(p, open(p, "rb").read()) for p in paths]
            calls = [lambda: core.check_files(paths, s, 1), lambda: core.lint_files(snapshots, ["F", "E"], [], 1),
                     lambda: core.check_source(paths[0], snapshots[0][1], s),
                     lambda: core.format_text("x=1\n", "a.py")]
            expected = [call() for call in calls]
            cap_address_space(16 << 20)
            assert [core.check_files(paths, s), core.lint_files(snapshots, ["F", "E"], [])] == expected[:2]
            assert [call() for call in calls] == expected
            print("one thread")
            for call in (lambda: core.check_files(paths, s, 2), lambda: core.lint_files(snapshots, ["F"], [], 2)):
                got = outcome(call)
                assert got == ("OSError", "an analysis thread cannot be started: " + os.strerror(errno.EAGAIN), []), got
                print("refused")
        """, *paths)
        self.assertEqual(stdout.split(), ["one", "thread", "refused", "refused"])
        self.assertEqual(stderr, "")


if __name__ == "__main__":
    unittest.main()
