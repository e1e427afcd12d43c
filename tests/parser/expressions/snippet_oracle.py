"""The interpreter's verdict on each snippet of a bundle, for the expression tests.

  snippet_oracle.py BUNDLE

BUNDLE holds records "<byte length>\\n<UTF-8 text>". For each record one line:
"OK\\t<ast.dump in its 3.12 form>", "ERR\\t<msg>\\t<lineno>\\t<offset>", or
"GAVEUP" when the interpreter ran out of recursion or memory.
"""

import ast
import sys
import warnings

SHOW_EMPTY = sys.version_info >= (3, 13)


def main():
    data = open(sys.argv[1], "rb").read()
    pos = 0
    out = []
    warnings.simplefilter("ignore")
    while pos < len(data):
        nl = data.index(b"\n", pos)
        n = int(data[pos:nl])
        src = data[nl + 1 : nl + 1 + n].decode("utf-8")
        pos = nl + 1 + n
        try:
            tree = compile(src, "<snippet>", "exec", ast.PyCF_ONLY_AST)
            text = ast.dump(tree, show_empty=True) if SHOW_EMPTY else ast.dump(tree)
            out.append("OK\t" + text)
        except SyntaxError as e:
            out.append("ERR\t%s\t%s\t%s" % (e.msg, e.lineno, e.offset))
        except (RecursionError, MemoryError):
            out.append("GAVEUP")
    sys.stdout.write("\n".join(out) + "\n")


main()
