"""Compiles generated snippets with the running interpreter's parser
(compile(..., ast.PyCF_ONLY_AST)) and writes what it reports.

    tools/pyref --minor N tools/conformance/lexer_snippet_errors.py SEED COUNT OUT

The snippets are those of lexer_snippet_tokens.py. OUT gets one line per
snippet: its UTF-8 bytes in hexadecimal, then "OK", "GAVE UP" (the interpreter
ran out of memory or recursion) or the message, line and offset, tab-separated.
"""

import ast
import os
import random
import sys
import warnings

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lexer_snippet_tokens import snippet  # noqa: E402

warnings.simplefilter("ignore")


def main(seed, count, out_path):
    rng = random.Random(seed)
    with open(out_path, "w", encoding="utf-8") as out:
        for _ in range(count):
            text = snippet(rng)
            try:
                compile(text, "f", "exec", ast.PyCF_ONLY_AST)
                result = "OK"
            except SyntaxError as e:
                result = "%s\t%s\t%s" % (e.msg.replace("\t", " ").replace("\n", " "), e.lineno, e.offset)
            except (ValueError, MemoryError, RecursionError):
                result = "GAVE UP"
            out.write("%s\t%s\n" % (text.encode("utf-8").hex(), result))


if __name__ == "__main__":
    main(int(sys.argv[1]), int(sys.argv[2]), sys.argv[3])
