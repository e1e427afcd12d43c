"""Shared pieces of the module tests: settings objects and the interpreter's own library."""

import os
import sys
import sysconfig
import types

from quillmarsh.models import Settings


def settings(**changes):
    values = Settings()
    for name, value in changes.items():
        setattr(values, name, value)
    return values


def settings_without(name):
    """An object with every Settings attribute except `name`."""
    values = types.SimpleNamespace(**vars(Settings()))
    delattr(values, name)
    return values


class Text(str):
    """A str subclass: accepted wherever a str is."""


class Raw(bytes):
    """A bytes subclass: accepted wherever bytes are."""


class Index:
    """Not an int, but an integer through the index protocol."""

    def __index__(self):
        return 2


def assert_refused(test, call, kind, message, note):
    """`call` raises `kind` (with `message`, unless None) carrying the parameter note `note` (or none)."""
    with test.assertRaises(kind) as caught:
        call()
    if message is not None:
        test.assertEqual(str(caught.exception), message)
    test.assertEqual(getattr(caught.exception, "__notes__", []), [note] if note else [])


def stdlib_files(count=None):
    """The .py files of this interpreter's standard library, sorted (every k-th for `count`)."""
    root = sysconfig.get_paths()["stdlib"]
    found = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d != "site-packages")
        found.extend(os.path.join(folder, f) for f in sorted(files) if f.endswith(".py"))
    if count is None or count >= len(found):
        return found
    step = len(found) // count
    return found[::step][:count]


class ValidationReplaced:
    """Replaces quillmarsh.validation.compile_error_tuple for the duration of a with block."""

    def __init__(self, function):
        self.function = function

    def __enter__(self):
        self.saved = sys.modules.get("quillmarsh.validation")
        module = types.ModuleType("quillmarsh.validation")
        module.compile_error_tuple = self.function
        sys.modules["quillmarsh.validation"] = module
        return self

    def __exit__(self, *exc):
        if self.saved is None:
            sys.modules.pop("quillmarsh.validation", None)
        else:
            sys.modules["quillmarsh.validation"] = self.saved
        return False
