"""What the reference interpreter does with the generated programs; one JSON
record per line of output.

    interpreter_run.py scope FILE...   {"path", "refused"} and, when it compiled,
                                       "executed" (the lines run) and "failed"
                                       (each [line, name] where a NameError was
                                       raised)
    interpreter_run.py formats FILE    [line, exception type or null, message]
    interpreter_run.py dicts FILE      [line, how many keys equal an earlier key]
"""
import ast
import contextlib
import io
import json
import re
import sys


def run_scope(path):
    with open(path, encoding="utf-8") as f:
        source = f.read()
    try:
        code = compile(source, path, "exec", dont_inherit=True)
    except SyntaxError:
        return {"path": path, "refused": True}
    executed, failed = set(), set()

    def local(frame, event, arg):
        if event == "line":
            executed.add(frame.f_lineno)
        elif event == "exception" and isinstance(arg[1], NameError) and arg[2].tb_next is None:
            # Raised in this frame, not passing through it.
            m = re.search(r"'(\w+)'", str(arg[1]))
            failed.add((frame.f_lineno, m.group(1) if m else None))
        return local

    def calls(frame, event, arg):
        return local if frame.f_code.co_filename == path else None

    sys.settrace(calls)
    try:
        with contextlib.redirect_stdout(io.StringIO()):
            exec(code, {"__name__": "generated"})
    except Exception:
        pass
    finally:
        sys.settrace(None)
    return {"path": path, "refused": False, "executed": sorted(executed), "failed": sorted(failed)}


def repeats(keys):
    seen, count = [], 0
    for k in keys:
        if any(k == s and hash(k) == hash(s) for s in seen):
            count += 1
        seen.append(k)
    return count


def main():
    kind, paths = sys.argv[1], sys.argv[2:]
    if kind == "scope":
        for path in paths:
            print(json.dumps(run_scope(path)))
        return
    with open(paths[0], encoding="utf-8") as f:
        lines = f.read().splitlines()
    for number, line in enumerate(lines, 1):
        if kind == "formats":
            try:
                eval(line)
                print(json.dumps([number, None, None]))
            except Exception as e:
                print(json.dumps([number, type(e).__name__, str(e)]))
        else:
            display = ast.parse(line).body[0].value
            keys = [eval(compile(ast.Expression(k), "key", "eval")) for k in display.keys]
            print(json.dumps([number, repeats(keys)]))


main()
