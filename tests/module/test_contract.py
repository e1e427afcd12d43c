"""The module's face: attributes, argument binding, conversions, result shapes and the hand-back."""

import sys
import unittest

import quillmarsh_core as core
from module_support import Index, Raw, Text, assert_refused, ValidationReplaced, settings, settings_without

BAD = b"def f(:\n    pass\n"
GOOD = b"import os\nx = 1\n"


class ModuleAttributes(unittest.TestCase):
    def test_attributes_and_all(self):
        self.assertEqual(core.__all__,
                         ["PYTHON_GRAMMAR", "check_source", "check_files", "lint_files", "format_text", "__version__",
                          "RULE_CONTRACT_VERSION"])
        self.assertEqual(core.PYTHON_GRAMMAR, "3.%d" % sys.version_info.minor)
        self.assertEqual(core.__version__, "0.5.1")
        self.assertEqual(core.RULE_CONTRACT_VERSION, 5)
        self.assertTrue(core.__file__.endswith("quillmarsh_core.abi3.so"))

    def test_signatures_and_docstrings(self):
        table = [
            (core.check_source, "(path, raw, settings)",
             "Check one file's bytes; `settings` is a quillmarsh.models.Settings.\n"
             "None means: check this file with the Python engine (see `finish`)."),
            (core.check_files, "(paths, settings, jobs=0)",
             "Read and check many files in parallel (`jobs` threads, 0 = one per\n"
             "core); an unreadable file raises OSError."),
            (core.lint_files, "(snapshots, select, ignore, jobs=0)",
             "Lint (path, bytes) snapshots in parallel (`jobs` threads, 0 = one per\n"
             "core). A file that does not compile gives None, so the caller can take\n"
             "CPython's exact refusal from the Python engine."),
        ]
        for function, signature, doc in table:
            with self.subTest(function.__name__):
                self.assertEqual(function.__text_signature__, signature)
                self.assertEqual(function.__doc__, doc)
                self.assertEqual(function.__module__, "quillmarsh_core")
                self.assertIs(function.__self__, core)


class Binding(unittest.TestCase):
    def test_binding_errors(self):
        s = settings()
        table = [
            (lambda: core.check_source(),
             "check_source() missing 3 required positional arguments: 'path', 'raw', and 'settings'"),
            (lambda: core.check_source("a.py"),
             "check_source() missing 2 required positional arguments: 'raw' and 'settings'"),
            (lambda: core.check_files([]),
             "check_files() missing 1 required positional argument: 'settings'"),
            (lambda: core.check_source("a", b"", s, 1),
             "check_source() takes 3 positional arguments but 4 were given"),
            (lambda: core.check_files([], s, 1, 2),
             "check_files() takes from 2 to 3 positional arguments but 4 were given"),
            (lambda: core.check_files([], s, job=1),
             "check_files() got an unexpected keyword argument 'job'"),
            (lambda: core.check_files([], s, paths=[]),
             "check_files() got multiple values for argument 'paths'"),
            # Binding comes before any conversion.
            (lambda: core.check_source(5, 5, 5, 5),
             "check_source() takes 3 positional arguments but 4 were given"),
        ]
        for call, message in table:
            with self.subTest(message):
                with self.assertRaises(TypeError) as caught:
                    call()
                self.assertEqual(str(caught.exception), message)
                self.assertFalse(getattr(caught.exception, "__notes__", None))

    def test_unknown_keywords_worded_as_the_interpreter_words_them(self):
        # The interpreter's own binding of a function with the same parameters
        # gives the text; a name with no UTF-8 form is only a name that matches
        # no parameter.
        def check_files(paths, settings, jobs=0):
            pass

        def format_text(text, path, width=None, hug=False, notebook=False):
            pass

        check_files.__qualname__, format_text.__qualname__ = "check_files", "format_text"
        for name in ("\udc80", "x\ud800y", "gr\u00f6\u00dfe", "verbose"):
            for native, python, args in ((core.check_files, check_files, ([], settings())),
                                         (core.format_text, format_text, ("x = 1\n", "a.py"))):
                with self.subTest(name=name, function=python.__name__):
                    with self.assertRaises(TypeError) as expected:
                        python(*args, **{name: 1})
                    with self.assertRaises(TypeError) as caught:
                        native(*args, **{name: 1})
                    self.assertEqual(str(caught.exception), str(expected.exception))
                    self.assertFalse(getattr(caught.exception, "__notes__", None))

    def test_keywords_in_any_order(self):
        self.assertEqual(core.check_files(settings=settings(), paths=[], jobs=3), [])
        self.assertEqual(core.check_source(settings=settings(), raw=GOOD, path="a.py"),
                         core.check_source("a.py", GOOD, settings()))


class Conversions(unittest.TestCase):
    def assert_refused(self, call, kind, message, note):
        assert_refused(self, call, kind, message, note)

    def test_argument_refusals(self):
        s = settings()
        table = [
            (lambda: core.check_source(5, b"", s), TypeError, "'int' object is not an instance of 'str'", "path"),
            (lambda: core.check_source(None, b"", s), TypeError, "'None' is not an instance of 'str'", "path"),
            (lambda: core.check_source("\ud800", b"", s), UnicodeEncodeError, None, "path"),
            (lambda: core.check_source("a", bytearray(b""), s), TypeError,
             "'bytearray' object is not an instance of 'bytes'", "raw"),
            (lambda: core.check_source("a", memoryview(b""), s), TypeError,
             "'memoryview' object is not an instance of 'bytes'", "raw"),
            (lambda: core.check_source("a", "x", s), TypeError, "'str' object is not an instance of 'bytes'", "raw"),
            (lambda: core.check_files("a.py", s), TypeError, "Can't extract `str` to `Vec`", "paths"),
            (lambda: core.check_files({"a.py"}, s), TypeError, "'set' object is not an instance of 'Sequence'",
             "paths"),
            (lambda: core.check_files({"a.py": 1}, s), TypeError, "'dict' object is not an instance of 'Sequence'",
             "paths"),
            (lambda: core.check_files(iter(["a"]), s), TypeError,
             "'list_iterator' object is not an instance of 'Sequence'", "paths"),
            (lambda: core.check_files(["a", 3], s), TypeError, "'int' object is not an instance of 'str'", "paths"),
            (lambda: core.check_files([], s, None), TypeError, None, "jobs"),
            (lambda: core.check_files([], s, -1), OverflowError, None, "jobs"),
            (lambda: core.check_files([], s, 2**64), OverflowError, None, "jobs"),
            (lambda: core.check_files([], s, 1.0), TypeError, None, "jobs"),
            # Order of conversion: paths, then jobs, then settings.
            (lambda: core.check_files("x", None, None), TypeError, "Can't extract `str` to `Vec`", "paths"),
            (lambda: core.check_files([], None, -1), OverflowError, None, "jobs"),
            # Settings errors carry no note.
            (lambda: core.check_files([], None), AttributeError, None, None),
            (lambda: core.check_source(5, b"", None), TypeError, "'int' object is not an instance of 'str'", "path"),
        ]
        for call, kind, message, name in table:
            with self.subTest(message or kind.__name__ + " " + str(name)):
                self.assert_refused(call, kind, message, name and "while processing '%s'" % name)

    def test_accepted_forms(self):
        s = settings()
        expected = core.check_source("a.py", GOOD, s)
        self.assertEqual(core.check_source(Text("a.py"), Raw(GOOD), s), expected)
        for jobs in (True, Index(), 0, 10**6):
            self.assertEqual(core.check_files((), s, jobs), [])

    def test_settings_refusals(self):
        for name in ("profile", "line_length", "function_preferred_lines", "function_max_lines", "main_max_lines",
                     "select", "ignore"):
            with self.subTest(missing=name):
                self.assert_refused(lambda: core.check_source("a.py", GOOD, settings_without(name)), AttributeError,
                                    None, None)
        table = [
            ("profile", 3, TypeError, "'int' object is not an instance of 'str'"),
            ("line_length", "79", TypeError, None),
            ("function_max_lines", -1, OverflowError, None),
            ("main_max_lines", None, TypeError, None),
            ("select", "QX", TypeError, "Can't extract `str` to `Vec`"),
            ("ignore", {"QX1"}, TypeError, "'set' object is not an instance of 'Sequence'"),
            ("ignore", ["QX1", b"QX2"], TypeError, "'bytes' object is not an instance of 'str'"),
        ]
        for name, value, kind, message in table:
            with self.subTest(name=name, value=value):
                self.assert_refused(lambda: core.check_source("a.py", GOOD, settings(**{name: value})), kind,
                                    message, None)

    def test_settings_read_in_order(self):
        read = []

        class Recording:
            def __getattr__(self, name):
                read.append(name)
                if name == "select":
                    raise AttributeError(name)
                return "strict" if name == "profile" else 10

        with self.assertRaises(AttributeError):
            core.check_source("a.py", GOOD, Recording())
        self.assertEqual(read, ["profile", "line_length", "function_preferred_lines", "function_max_lines",
                                "main_max_lines", "select"])

    def test_settings_select_and_ignore_apply(self):
        everything = core.check_source("a.py", GOOD, settings())
        codes = {entry[3] for entry in everything}
        self.assertIn("QX102", codes)
        ignored = core.check_source("a.py", GOOD, settings(ignore=("QX102",)))
        self.assertEqual([e for e in everything if e[3] != "QX102"], ignored)
        self.assertEqual(core.check_source("a.py", GOOD, settings(select=[])), [])


class Results(unittest.TestCase):
    def assert_shape(self, result):
        self.assertIsInstance(result, list)
        for entry in result:
            self.assertIsInstance(entry, tuple)
            self.assertEqual([type(v) for v in entry], [str, int, int, str, str, str])

    def test_result_tuples(self):
        result = core.check_source("pkg/a.py", GOOD, settings())
        self.assertTrue(result)
        self.assert_shape(result)
        for path, line, column, code, severity, message in result:
            self.assertEqual(path, "pkg/a.py")
            self.assertGreaterEqual(line, 1)
            self.assertGreaterEqual(column, 1)
            self.assertTrue(code.startswith("QX"))
            self.assertIn(severity, ("error", "warning"))

    def test_undecodable_bytes_give_qx002(self):
        for raw in (b"x = '\xff'\n", b"# -*- coding: latin-1 -*-\nx = 1\n"):
            with self.subTest(raw=raw):
                result = core.check_source("a.py", raw, settings(select=[]))
                self.assertEqual([(e[3], e[4]) for e in result], [("QX002", "error")])


class HandBack(unittest.TestCase):
    def test_package_verdict(self):
        result = core.check_source("a.py", BAD, settings(select=[]))
        error = None
        try:
            compile(BAD, "a.py", "exec", dont_inherit=True)
        except SyntaxError as e:
            error = e
        self.assertEqual(result, [("a.py", error.lineno, error.offset, "QX001", "error", error.msg)])

    def test_answer_shapes(self):
        class Exact(tuple):
            pass

        table = [
            (None, None, None),
            ((3, 7, "invalid syntax"), [("a.py", 3, 7, "QX001", "error", "invalid syntax")], None),
            (Exact((1, 0, "m")), [("a.py", 1, 0, "QX001", "error", "m")], None),
            ((1, 2), ValueError, "expected tuple of length 3, but got tuple of length 2"),
            ((1, 2, "m", 4), ValueError, "expected tuple of length 3, but got tuple of length 4"),
            ([1, 0, "m"], TypeError, "'list' object is not an instance of 'tuple'"),
            ((-1, 0, "m"), OverflowError, None),
            ((1, 0, 5), TypeError, "'int' object is not an instance of 'str'"),
            (("1", 0, "m"), TypeError, None),
        ]
        for answer, expected, message in table:
            with self.subTest(answer=answer), ValidationReplaced(lambda text, path: answer):
                if isinstance(expected, type):
                    with self.assertRaises(expected) as caught:
                        core.check_source("a.py", BAD, settings())
                    if message:
                        self.assertEqual(str(caught.exception), message)
                    self.assertFalse(getattr(caught.exception, "__notes__", None))
                else:
                    self.assertEqual(core.check_source("a.py", BAD, settings()), expected)
                    self.assertEqual(core.check_files([], settings()), [])

    def test_arguments_and_exceptions(self):
        seen = []

        def answer(*args, **kwargs):
            seen.append((args, kwargs))
            return None

        with ValidationReplaced(answer):
            self.assertIsNone(core.check_source("a.py", b"\xef\xbb\xbfx = (\n", settings()))
            self.assertIsNone(core.check_source("n.py", b"x = 1\0\n", settings()))
            self.assertEqual(core.check_source("g.py", GOOD, settings(select=[])), [])
        self.assertEqual(seen, [(("x = (\n", "a.py"), {}), (("x = 1\0\n", "n.py"), {})])

        class Refusal(Exception):
            pass

        def failing(text, path):
            raise Refusal(path)

        with ValidationReplaced(failing):
            with self.assertRaises(Refusal):
                core.check_source("a.py", BAD, settings())

    def test_missing_package_function(self):
        with ValidationReplaced(None) as replaced:
            del sys.modules["quillmarsh.validation"].compile_error_tuple
            with self.assertRaises(AttributeError):
                core.check_source("a.py", BAD, settings())
        del replaced


if __name__ == "__main__":
    unittest.main()
