"""lint_files: its parameters, its results against one-file calls, batches on several threads."""

import threading
import unittest

import quillmarsh_core as core
from module_support import Index, Raw, Text, assert_refused, stdlib_files

CODES = ["F", "E4", "E7", "E9", "QK"]
FINDINGS = b"def f(a=[]):\n    return\n    (1,) is 1\ntry:\n    pass\nexcept:  # noqa: E722\n    pass\n"


def snapshots_of(paths):
    out = []
    for path in paths:
        with open(path, "rb") as f:
            out.append((path, f.read()))
    return out


SAMPLE = snapshots_of(stdlib_files(300))


class Parameters(unittest.TestCase):
    def assert_refused(self, call, kind, message, note):
        assert_refused(self, call, kind, message, note)

    def test_binding(self):
        table = [
            (lambda: core.lint_files([], []), "lint_files() missing 1 required positional argument: 'ignore'"),
            (lambda: core.lint_files(), "lint_files() missing 3 required positional arguments: 'snapshots', "
                                        "'select', and 'ignore'"),
            (lambda: core.lint_files([], [], [], 0, 0),
             "lint_files() takes from 3 to 4 positional arguments but 5 were given"),
            (lambda: core.lint_files([], [], [], job=1), "lint_files() got an unexpected keyword argument 'job'"),
            (lambda: core.lint_files([], [], [], select=[]),
             "lint_files() got multiple values for argument 'select'"),
        ]
        for call, message in table:
            with self.subTest(message):
                self.assert_refused(call, TypeError, message, None)

    def test_refusals(self):
        table = [
            (lambda: core.lint_files([("a.py", b"", 1)], [], []), ValueError,
             "expected tuple of length 2, but got tuple of length 3", "snapshots"),
            (lambda: core.lint_files([()], [], []), ValueError,
             "expected tuple of length 2, but got tuple of length 0", "snapshots"),
            (lambda: core.lint_files([["a.py", b""]], [], []), TypeError,
             "'list' object is not an instance of 'tuple'", "snapshots"),
            (lambda: core.lint_files([None], [], []), TypeError, "'None' is not an instance of 'tuple'", "snapshots"),
            (lambda: core.lint_files([(b"a.py", b"")], [], []), TypeError,
             "'bytes' object is not an instance of 'str'", "snapshots"),
            (lambda: core.lint_files([("a.py", "x")], [], []), TypeError,
             "'str' object is not an instance of 'bytes'", "snapshots"),
            (lambda: core.lint_files([("a.py", bytearray())], [], []), TypeError,
             "'bytearray' object is not an instance of 'bytes'", "snapshots"),
            (lambda: core.lint_files([("\ud800", b"")], [], []), UnicodeEncodeError, None, "snapshots"),
            (lambda: core.lint_files("ab", [], []), TypeError, "Can't extract `str` to `Vec`", "snapshots"),
            (lambda: core.lint_files({("a", b"")}, [], []), TypeError,
             "'set' object is not an instance of 'Sequence'", "snapshots"),
            (lambda: core.lint_files(iter([]), [], []), TypeError,
             "'list_iterator' object is not an instance of 'Sequence'", "snapshots"),
            (lambda: core.lint_files([], "F", []), TypeError, "Can't extract `str` to `Vec`", "select"),
            (lambda: core.lint_files([], ["F", 4], []), TypeError, "'int' object is not an instance of 'str'",
             "select"),
            (lambda: core.lint_files([], [], {"F"}), TypeError, "'set' object is not an instance of 'Sequence'",
             "ignore"),
            (lambda: core.lint_files([], [], [], None), TypeError, None, "jobs"),
            (lambda: core.lint_files([], [], [], -1), OverflowError, None, "jobs"),
            (lambda: core.lint_files([], [], [], 2**64), OverflowError, None, "jobs"),
            # In order: snapshots, select, ignore, jobs; an empty snapshot list still converts the rest.
            (lambda: core.lint_files([("a", b"", 3)], "F", "E", -1), ValueError, None, "snapshots"),
            (lambda: core.lint_files([], "F", "E", -1), TypeError, None, "select"),
            (lambda: core.lint_files([], [], "E", -1), TypeError, None, "ignore"),
        ]
        for call, kind, message, name in table:
            with self.subTest(message or kind.__name__ + " " + name):
                self.assert_refused(call, kind, message, "while processing '%s'" % name)

    def test_accepted_forms(self):
        expected = core.lint_files([("a.py", FINDINGS)], ["QK"], [])
        self.assertEqual(core.lint_files(((Text("a.py"), Raw(FINDINGS)),), ("QK",), ()), expected)
        self.assertEqual(core.lint_files(snapshots=[("a.py", FINDINGS)], ignore=[], jobs=Index(), select=["QK"]),
                         expected)
        for jobs in (True, 0, 10**6):
            self.assertEqual(core.lint_files([], [], [], jobs), [])


class Results(unittest.TestCase):
    def test_road_results(self):
        result = core.lint_files([("p/a.py", FINDINGS), ("b.py", b"return 1\n"), ("c.py", b"\xff"),
                                  ("d.py", b""), ("e.py", b"x = 1\0")], ["QK", "E"], ["QK105"])
        self.assertEqual(result, [
            [("p/a.py", 1, 9, "QK101", "warning",
              "Mutable default state is shared across calls."),
             ("p/a.py", 3, 5, "QK103", "warning",
              "Identity comparison uses a non-singleton literal; review whether equality is intended."),
             ("p/a.py", 6, 1, "QK104", "warning",
              "Bare except also catches process-control exceptions such as KeyboardInterrupt.")],
            None,
            [("c.py", 1, 1, "QX002", "error", "File is not UTF-8 or declares another encoding.")],
            [],
            None,
        ])

    def test_equal_to_one_file_calls_for_every_job_count(self):
        expected = [core.lint_files([s], CODES, [], 1)[0] for s in SAMPLE]
        self.assertTrue(any(expected))
        for jobs in (1, 2, 8, 0):
            with self.subTest(jobs=jobs):
                self.assertEqual(core.lint_files(SAMPLE, CODES, [], jobs), expected)
        shuffled = SAMPLE[::-7] + SAMPLE[:5]
        self.assertEqual(core.lint_files(shuffled, CODES, [], 3), [core.lint_files([s], CODES, [])[0]
                                                                   for s in shuffled])

    def test_several_python_threads(self):
        sample = SAMPLE[:120]
        expected = core.lint_files(sample, CODES, [], 1)
        results = {}

        def call(k):
            results[k] = core.lint_files(sample, CODES, [], k % 3)

        threads = [threading.Thread(target=call, args=(k,)) for k in range(6)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(sorted(results), list(range(6)))
        for k, result in results.items():
            self.assertEqual(result, expected, k)


if __name__ == "__main__":
    unittest.main()
