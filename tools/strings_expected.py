"""Expected results of the string-atom cases under one reference interpreter.

  tools/pyref --minor N tools/strings_expected.py tests/parser/strings/cases.txt OUT

cases.txt holds small programs, each after a line "==== NAME" (the source is
the following lines up to the next such line, without the final line feed; a
NAME ending in "[crlf]" has its line feeds written as CR LF). OUT gets, per
case and in order, "==== NAME" and then either "ok", the ast.dump text (3.12
form) and the positions of every node (depth first, field order), or "error",
the message and "LINE OFFSET" of the SyntaxError, or "other" when the
interpreter raises something else. The unit test compares the front end with
these files.
"""

import ast
import sys
import warnings

SHOW_EMPTY = sys.version_info >= (3, 13)


def read_cases(path):
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    cases = []
    name = None
    lines = []
    for line in text.split("\n"):
        if line.startswith("==== "):
            if name is not None:
                cases.append((name, "\n".join(lines)))
            name, lines = line[5:], []
        else:
            lines.append(line)
    if name is not None:
        if lines and lines[-1] == "":
            lines.pop()
        cases.append((name, "\n".join(lines)))
    out = []
    for name, src in cases:
        if name.endswith("[crlf]"):
            src = src.replace("\n", "\r\n")
        out.append((name, src))
    return out


def positions(tree):
    out = []

    def walk(node):
        if hasattr(node, "lineno") and hasattr(node, "col_offset"):
            out.append("%s@%d:%d-%d:%d" % (type(node).__name__, node.lineno, node.col_offset,
                                           node.end_lineno, node.end_col_offset))
        for child in ast.iter_child_nodes(node):
            walk(child)

    walk(tree)
    return " ".join(out)


def main():
    warnings.simplefilter("ignore")
    cases = read_cases(sys.argv[1])
    with open(sys.argv[2], "w", encoding="utf-8", newline="\n") as out:
        for name, src in cases:
            out.write("==== %s\n" % name)
            try:
                tree = compile(src, "<case>", "exec", ast.PyCF_ONLY_AST)
            except SyntaxError as e:
                out.write("error\n%s\n%d %d\n" % (e.msg, e.lineno or 0, e.offset or 0))
                continue
            except Exception as e:  # noqa: BLE001 - e.g. UnicodeDecodeError from a format specifier
                out.write("other\n%s\n" % type(e).__name__)
                continue
            text = ast.dump(tree, show_empty=True) if SHOW_EMPTY else ast.dump(tree)
            out.write("ok\n%s\n%s\n" % (text, positions(tree)))


if __name__ == "__main__":
    main()
