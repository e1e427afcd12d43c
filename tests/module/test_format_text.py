"""format_text: its place in the module, its arguments, plain text and notebooks, deep input, threads."""

import json
import subprocess
import sys
import threading
import types
import unittest

import quillmarsh_core as core

NOTEBOOK = {
    "cells": [
        {"cell_type": "markdown", "metadata": {}, "source": ["# x=1\n", "caf\u00e9"]},
        {"cell_type": "code", "execution_count": None, "metadata": {}, "outputs": [],
         "source": ["import os\n", "x=1\n", "s = '\U0001f600'"]},
        {"cell_type": "raw", "metadata": {}, "source": "y=2"},
        {"cell_type": "code", "execution_count": 3, "metadata": {}, "outputs": [], "source": "y = 2\n"},
    ],
    "metadata": {"kernelspec": {"display_name": "Python 3", "language": "python", "name": "python3"},
                 "language_info": {"name": "python"}},
    "nbformat": 4,
    "nbformat_minor": 5,
}


def numpy_bool_type(name, method=None):
    """A stand-in for numpy's bool type: named `name`, from module numpy, with __bool__ `method`."""
    namespace = {"__module__": "numpy"}
    if method is not None:
        namespace["__bool__"] = method
    return types.new_class(name, (), {}, lambda ns: ns.update(namespace))


class Place(unittest.TestCase):
    def test_position_in_all(self):
        names = core.__all__
        self.assertEqual(names.count("format_text"), 1)
        self.assertEqual(names[names.index("format_text") + 1:], ["__version__", "RULE_CONTRACT_VERSION"])
        self.assertLess(names.index("check_files"), names.index("format_text"))

    def test_signature_and_docstring(self):
        self.assertEqual(core.format_text.__text_signature__, "(text, path, width=None, hug=False, notebook=False)")
        self.assertEqual(core.format_text.__doc__,
                         "Format decoded source (or notebook JSON when `notebook`), or None when\n"
                         "it cannot be formatted (the caller then reports the Python engine's\n"
                         "exact refusal).")
        self.assertIs(core.format_text.__self__, core)
        self.assertEqual(core.format_text.__module__, "quillmarsh_core")


class Arguments(unittest.TestCase):
    def assert_refused(self, call, kind, message, name):
        with self.assertRaises(kind) as caught:
            call()
        if message is not None:
            self.assertEqual(str(caught.exception), message)
        self.assertEqual(getattr(caught.exception, "__notes__", []), ["while processing '%s'" % name] if name else [])

    def test_binding_errors(self):
        table = [
            (lambda: core.format_text(), "format_text() missing 2 required positional arguments: 'text' and 'path'"),
            (lambda: core.format_text("x", width=3), "format_text() missing 1 required positional argument: 'path'"),
            (lambda: core.format_text("x", "a", None, False, False, 1),
             "format_text() takes from 2 to 5 positional arguments but 6 were given"),
            (lambda: core.format_text("x", "a", text="y"), "format_text() got multiple values for argument 'text'"),
            (lambda: core.format_text("x", "a", line_length=3),
             "format_text() got an unexpected keyword argument 'line_length'"),
        ]
        for call, message in table:
            with self.subTest(message):
                self.assert_refused(call, TypeError, message, None)

    def test_conversion_errors(self):
        class Refusal(Exception):
            pass

        def refuse(self):
            raise Refusal("no")

        table = [
            (lambda: core.format_text(5, "a"), TypeError, "'int' object is not an instance of 'str'", "text"),
            (lambda: core.format_text(b"x", "a"), TypeError, "'bytes' object is not an instance of 'str'", "text"),
            (lambda: core.format_text("\ud800", "a"), UnicodeEncodeError, None, "text"),
            (lambda: core.format_text("x", None), TypeError, "'None' is not an instance of 'str'", "path"),
            (lambda: core.format_text("x", "a", -5), OverflowError, None, "width"),
            (lambda: core.format_text("x", "a", 2**64), OverflowError, None, "width"),
            (lambda: core.format_text("x", "a", "88"), TypeError, None, "width"),
            (lambda: core.format_text("x", "a", 88.0), TypeError, None, "width"),
            (lambda: core.format_text("x", "a", hug=1), TypeError, "'int' object is not an instance of 'bool'", "hug"),
            (lambda: core.format_text("x", "a", hug=None), TypeError, "'None' is not an instance of 'bool'", "hug"),
            (lambda: core.format_text("x", "a", notebook=None), TypeError, "'None' is not an instance of 'bool'",
             "notebook"),
            (lambda: core.format_text("x", "a", notebook=0), TypeError, "'int' object is not an instance of 'bool'",
             "notebook"),
            (lambda: core.format_text("x", "a", hug=numpy_bool_type("bool_")()), TypeError,
             "object of type 'bool_' does not define a '__bool__' conversion", "hug"),
            (lambda: core.format_text("x", "a", notebook=numpy_bool_type("bool", refuse)()), Refusal, "no",
             "notebook"),
            (lambda: core.format_text("x", "a", hug=numpy_bool_type("boolean", lambda self: True)()), TypeError,
             "'boolean' object is not an instance of 'bool'", "hug"),
            # The parameters are converted in order; the first refusal wins.
            (lambda: core.format_text(5, None, -1, 1, None), TypeError, "'int' object is not an instance of 'str'",
             "text"),
            (lambda: core.format_text("x", "a", -1, 1, None), OverflowError, None, "width"),
            (lambda: core.format_text("x", "a", None, 1, None), TypeError, "'int' object is not an instance of 'bool'",
             "hug"),
        ]
        for call, kind, message, name in table:
            with self.subTest(message or kind.__name__ + " " + name):
                self.assert_refused(call, kind, message, name)

    def test_accepted_forms(self):
        class Text(str):
            pass

        class Index:
            def __index__(self):
                return 40

        plain = "result = compute(first_argument, second_argument, third_argument)\n"
        wrapped = core.format_text(plain, "a.py", 40)
        self.assertNotEqual(wrapped, plain)
        self.assertEqual(core.format_text(Text(plain), Text("a.py"), Index()), wrapped)
        self.assertEqual(core.format_text(text=plain, width=40, path="a.py", hug=False, notebook=False), wrapped)
        # None is no width, exactly like leaving it out.
        self.assertEqual(core.format_text(plain, "a.py", None), core.format_text(plain, "a.py"))
        self.assertEqual(core.format_text("x=1", "a.py", None, numpy_bool_type("bool_", lambda self: False)()),
                         "x = 1\n")
        # A width outside 40 to 200 passes the conversion and is refused by the formatter.
        self.assertIsNone(core.format_text("x = 1\n", "a.py", 10))
        self.assertIsNone(core.format_text("x = 1\n", "a.py", True))


class Results(unittest.TestCase):
    def test_plain_text(self):
        table = [
            ("x=1", "x = 1\n"),
            ("s = 'caf\u00e9 \U0001f600'\r\n", "s = 'caf\u00e9 \U0001f600'\r\n"),
            ("", ""),
            ("def f(:\n", None),
            ("x = 1\0\n", None),
            ("%matplotlib inline\n", None),
        ]
        for text, expected in table:
            with self.subTest(text=text):
                self.assertEqual(core.format_text(text, "a.py"), expected)

    def test_notebook(self):
        text = json.dumps(NOTEBOOK, indent=1, ensure_ascii=True) + "\n"
        result = core.format_text(text, "nb.ipynb", notebook=True)
        self.assertIsInstance(result, str)
        expected = json.loads(text)
        expected["cells"][1]["source"] = ["import os\n", "x = 1\n", "s = '\U0001f600'\n"]
        self.assertEqual(json.loads(result), expected)
        # Only the changed source is rewritten: the text before it is the input's.
        start = text.index('"source": [\n    "import os')
        self.assertEqual(result[:start], text[:start])
        self.assertTrue(result.endswith(text[text.index("\n   ]", start) + 5:]))
        # Formatting again changes nothing, byte for byte.
        self.assertEqual(core.format_text(result, "nb.ipynb", notebook=True), result)

    def test_notebook_refusals(self):
        bad_cell = json.loads(json.dumps(NOTEBOOK))
        bad_cell["cells"][3]["source"] = "!ls\n"
        other_language = json.loads(json.dumps(NOTEBOOK))
        other_language["metadata"]["kernelspec"]["language"] = "R"
        for text in (json.dumps(bad_cell), json.dumps(other_language), "x = 1\n", "[" * 1_000_000,
                     json.dumps({"nbformat": 4, "cells": []})[:-1] + ', "x": ' + "[" * 100_000 + "]" * 100_000 + "}"):
            with self.subTest(text=text[:60]):
                self.assertIsNone(core.format_text(text, "nb.ipynb", notebook=True))
        # Plain Python is not read as a notebook unless asked.
        self.assertEqual(core.format_text(json.dumps({"nbformat": 4, "cells": []}), "a.py"),
                         '{"nbformat": 4, "cells": []}\n')

    def test_deep_input_in_a_child(self):
        child = ("import quillmarsh_core as core\n"
                 "print(core.format_text('x = ' + '-' * 2800 + '1\\n', 'a.py', 88) is not None,\n"
                 "      core.format_text('x = ' + 'f(' * 190 + '1' + ')' * 190 + '\\n', 'a.py', 40) is not None,\n"
                 "      core.format_text('x = ' + '[' * 100000 + ']' * 100000, 'a.py'),\n"
                 "      core.format_text('{\"a\": ' * 9000 + '1' + '}' * 9000, 'a.ipynb', notebook=True))\n")
        run = subprocess.run([sys.executable, "-c", child], capture_output=True, text=True, timeout=600)
        self.assertEqual(run.returncode, 0, run.stderr[-2000:])
        self.assertEqual(run.stdout.split(), ["True", "True", "None", "None"])

    def test_threads(self):
        text = json.dumps(NOTEBOOK)
        expected = core.format_text(text, "nb.ipynb", 40, notebook=True)
        results = []

        def work():
            for _ in range(20):
                results.append(core.format_text(text, "nb.ipynb", 40, notebook=True))

        threads = [threading.Thread(target=work) for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(results, [expected] * 80)


if __name__ == "__main__":
    unittest.main()
