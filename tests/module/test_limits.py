"""Deep and huge inputs come back refused or checked; run in a child interpreter so a crash shows as a failure."""

import os
import subprocess
import sys
import tempfile
import unittest

CHILD = r'''
import sys
import quillmarsh_core as core
from quillmarsh.models import Settings
from quillmarsh import validation

validation.compile_error_tuple = lambda text, path: (1, 0, "refused")
kind, path = sys.argv[1], sys.argv[2]
s = Settings()
if kind == "files":
    result = core.check_files([path], s, 0)[0]
else:
    result = core.check_source(path, open(path, "rb").read(), s)
assert isinstance(result, list), result
print("refused" if any(e[3] == "QX001" for e in result) else "checked")
'''

INPUTS = [
    ("sum", b"x = " + b" + ".join(b"a%d" % i for i in range(200_000)) + b"\n"),
    ("nested_parens", b"x = " + b"(" * 3990 + b"1" + b")" * 3990 + b"\n"),
    ("too_deep", b"x = " + b"[" * 100_000 + b"]" * 100_000 + b"\n"),
    ("unary", b"x = " + b"-" * 200_000 + b"1\n"),
    ("string_of_50_megabytes", b"X = '" + b"a" * 50_000_000 + b"'\n"),
    ("comment_of_50_megabytes", b"# " + b"b" * 50_000_000 + b"\n"),
]


class Limits(unittest.TestCase):
    def test_deep_and_huge_inputs(self):
        self.assertGreater(len(INPUTS[-1][1]), 50_000_000)
        with tempfile.TemporaryDirectory() as folder:
            for name, content in INPUTS:
                path = os.path.join(folder, name + ".py")
                with open(path, "wb") as f:
                    f.write(content)
                for kind in ("source", "files"):
                    with self.subTest(name=name, kind=kind):
                        child = subprocess.run([sys.executable, "-c", CHILD, kind, path], capture_output=True,
                                               text=True, timeout=600)
                        self.assertEqual(child.returncode, 0, child.stderr[-2000:])
                        self.assertIn(child.stdout.strip(), ("refused", "checked"))


if __name__ == "__main__":
    unittest.main()
