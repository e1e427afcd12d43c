# For every fifth file (in sorted order) of a folder tree that parses, prints
# "path expressions statements patterns type_parameters handlers arguments
# keywords comprehensions": the nodes of each family in the file's tree.
import ast
import os
import sys

FAMILIES = (ast.expr, ast.stmt, ast.pattern, ast.type_param if hasattr(ast, "type_param") else (),
            ast.excepthandler, ast.arg, ast.keyword, ast.comprehension)

root = sys.argv[1]
paths = []
for folder, dirs, files in os.walk(root):
    dirs[:] = [d for d in dirs if d != "site-packages"]
    paths += [os.path.join(folder, f) for f in files if f.endswith(".py")]
for path in sorted(paths)[::5]:
    try:
        with open(path, "rb") as f:
            tree = ast.parse(f.read())
    except (SyntaxError, ValueError):
        continue
    counts = [0] * len(FAMILIES)
    for node in ast.walk(tree):
        for i, family in enumerate(FAMILIES):
            if family and isinstance(node, family):
                counts[i] += 1
    print(os.path.relpath(path, root), *counts)
