# Prints "path count" for every file of a standard library (site-packages left
# out) whose dictionary displays repeat a literal key, by Python's own
# equality of keys: within each run of literal keys that no "**" entry or
# other key interrupts, the keys that equal an earlier key of the run.
import ast
import os
import sys


def literal(node):
    if isinstance(node, ast.Constant):
        return True
    if isinstance(node, ast.UnaryOp) and isinstance(node.op, (ast.UAdd, ast.USub)):
        v = node.operand
        return isinstance(v, ast.Constant) and type(v.value) in (int, float, complex)
    if isinstance(node, ast.Tuple):
        return all(literal(e) for e in node.elts)
    return False


def repeats(tree):
    count = 0
    for node in ast.walk(tree):
        if not isinstance(node, ast.Dict):
            continue
        seen = []
        for key in node.keys + [None]:
            if key is not None and literal(key):
                seen.append(ast.literal_eval(key))
                continue
            count += len(seen) - len(set(seen))
            seen = []
    return count


root = sys.argv[1]
for folder, dirs, files in os.walk(root):
    dirs[:] = sorted(d for d in dirs if d != "site-packages")
    for name in sorted(files):
        if not name.endswith(".py"):
            continue
        path = os.path.join(folder, name)
        try:
            with open(path, "rb") as f:
                tree = ast.parse(f.read())
        except (SyntaxError, ValueError):
            continue
        n = repeats(tree)
        if n:
            print(os.path.relpath(path, root), n)
