"""Lint findings checked by running the programs they are about.

    check.py --minor {12|13|14} [--scope N] [--formats N] [--dicts N] [--seed S] [--build DIR] [--show K]

Generates programs (generate.py), runs them under the reference interpreter of
the tier (interpreter_run.py through tools/pyref) and through the lint road
(lint_dump), and fails when a run disproves the road:
  - refusal: the interpreter refuses to compile a program and the road reads
    it, or the other way round;
  - scope: an F821 or F823 on a statement that is nothing but a read of the
    name, where the run executed that line and no NameError was raised there;
  - formats: a finding that says the formatting fails (F501-F503, F505,
    F507-F509, F521, F524, F525) on an expression that evaluates;
  - dicts: more F601 findings on a display than keys equal to an earlier key,
    or fewer where every key is a literal the rule compares by value.
The reads a run disproves but the rules decide on purpose are accepted below,
each with its reason. What the road misses (a NameError without a finding, a
formatting error without one) is counted, not gated: those rules do not follow
the flow of the program."""
import argparse
import ast
import collections
import json
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# The codes whose finding says the formatting fails when run.
FAILING_FORMAT_CODES = {"F501", "F502", "F503", "F505", "F507", "F508", "F509", "F521", "F524", "F525"}

# A statement that is nothing but a read of one name (the generator writes
# reads only in these forms).
READ_STATEMENT = re.compile(
    r"^\s*(print\((?P<a>\w+)\)|del (?P<b>\w+)|(?P<f>\w+) \+= 1|print\(\[(?P<c>\w+) for _ in range\(1\)\]\)|"
    r"print\(\[\[(?P<d>\w+) for _ in range\(1\)\] for _ in range\(1\)\]\)|"
    r"print\(\(lambda: (?P<e>\w+)\)\(\)\)|print\(\(lambda x=(?P<g>\w+): x\)\(\)\)|"
    r"print\(list\((?P<h>\w+) for _ in range\(1\)\)\))$")


def unbinding_nodes(tree, name):
    """The statements that unbind the name: its dels and its except handlers
    (whose end unbinds it)."""
    return [n for n in ast.walk(tree)
            if isinstance(n, ast.Delete) and any(isinstance(t, ast.Name) and t.id == name
                                                 for target in n.targets for t in ast.walk(target)) or
            isinstance(n, ast.ExceptHandler) and n.name == name]


def accepted_read(tree, line, name):
    """The reads a run disproves that the rules decide on purpose, or None.

    A read in a def or lambda body is resolved once the code around the def
    has been walked (as pyflakes resolves it): a del or an except handler's
    end in that code unbinds the name for the read, even where the function
    runs before it. A del unbinds the name even when some function declares
    it global and may bind it again when called."""
    bodies = [n for n in ast.walk(tree) if isinstance(n, (ast.FunctionDef, ast.Lambda)) and
              (n.body[0].lineno if isinstance(n, ast.FunctionDef) else n.lineno) <= line <= n.end_lineno]
    unbinding = unbinding_nodes(tree, name)
    if bodies:
        inner = min(bodies, key=lambda n: n.end_lineno - n.lineno)
        if any(not inner.lineno <= u.lineno <= inner.end_lineno for u in unbinding):
            return "a function's read after the code around it unbinds the name"
    if unbinding and any(isinstance(n, ast.Global) and name in n.names for n in ast.walk(tree)):
        return "a del with a function that declares the name global"
    return None


def literal_key(node):
    """Whether the rule compares the key by value: a constant, a signed number,
    an f-string without fields, a tuple of such keys."""
    if isinstance(node, ast.Constant):
        return True
    if isinstance(node, ast.UnaryOp) and isinstance(node.op, (ast.UAdd, ast.USub)):
        return isinstance(node.operand, ast.Constant) and type(node.operand.value) in (int, float, complex)
    if isinstance(node, ast.JoinedStr):
        return all(isinstance(v, ast.Constant) for v in node.values)
    if isinstance(node, ast.Tuple):
        return all(literal_key(e) for e in node.elts)
    return False


class Checker:
    def __init__(self, args, work):
        self.args, self.work = args, work
        self.pyref = os.path.join(ROOT, "tools", "pyref")
        self.driver = os.path.join(args.build, "tests", "conformance", "lint_dump")
        self.failures = collections.defaultdict(list)
        self.counts = collections.Counter()

    def fail(self, gate, text):
        self.failures[gate].append(text)

    def generate(self, kind, count, out):
        subprocess.run([sys.executable, os.path.join(HERE, "generate.py"), kind, str(count), str(self.args.seed), out],
                       check=True)

    def interpreter(self, kind, paths):
        run = os.path.join(HERE, "interpreter_run.py")
        chunks = [paths[i::os.cpu_count() or 1] for i in range(os.cpu_count() or 1)] if kind == "scope" else [paths]
        with ThreadPoolExecutor(len(chunks)) as pool:
            outputs = pool.map(lambda chunk: subprocess.run(
                [self.pyref, "--minor", str(self.args.minor), run, kind, *chunk], check=True, capture_output=True,
                text=True).stdout, [c for c in chunks if c])
        return [json.loads(line) for out in outputs for line in out.splitlines()]

    def road(self, paths, codes):
        with tempfile.NamedTemporaryFile("w", suffix=".list", dir=self.work, delete=False) as f:
            f.write("".join(p + "\n" for p in paths))
        out = subprocess.run([self.driver, "--select", codes, "--minor", str(self.args.minor), "--list", f.name],
                             check=True, capture_output=True, text=True).stdout
        return {r["path"]: r["result"] for r in map(json.loads, out.splitlines())}

    def check_scope(self):
        folder = os.path.join(self.work, "scope")
        self.generate("scope", self.args.scope, folder)
        paths = sorted(os.path.join(folder, p) for p in os.listdir(folder))
        runs = {r["path"]: r for r in self.interpreter("scope", paths)}
        road = self.road(paths, "F821,F823")
        for path in paths:
            run, found = runs[path], road[path]
            self.counts["scope programs"] += 1
            if run["refused"] != (found is None):
                verdict = {True: "refuses", False: "reads"}
                self.fail("refusal", f"{os.path.basename(path)}: the interpreter {verdict[run['refused']]} it, "
                                     f"the road {verdict[found is None]} it")
            if run["refused"] or found is None:
                continue
            self.counts["scope programs run"] += 1
            with open(path, encoding="utf-8") as f:
                text = f.read()
            lines = text.split("\n")
            tree = ast.parse(text)
            failed_lines = {line for line, _ in run["failed"]}
            reported = {(f[1], re.search(r"`(\w+)`", f[5]).group(1)) for f in found}
            for line, name in sorted(reported):
                m = READ_STATEMENT.match(lines[line - 1])
                if not m or name not in m.groupdict().values() or line not in run["executed"] or line in failed_lines:
                    continue
                accepted = accepted_read(tree, line, name)
                if accepted:
                    self.counts["accepted: " + accepted] += 1
                    continue
                self.fail("scope", f"{os.path.basename(path)}:{line}: {lines[line - 1].strip()}: "
                                   f"the road reports `{name}` undefined, the run reads it")
            for line, name in run["failed"]:
                self.counts["NameErrors"] += 1
                if (line, name) not in reported:
                    self.counts["NameErrors without a finding (not gated)"] += 1

    def check_formats(self):
        path = os.path.join(self.work, "formats.py")
        self.generate("formats", self.args.formats, path)
        lines = open(path, encoding="utf-8").read().splitlines()
        runs = self.interpreter("formats", [path])
        found = collections.defaultdict(set)
        for f in self.road([path], "F50,F52")[path] or []:
            found[f[1]].add(f[3])
        for number, error, message in runs:
            self.counts["format expressions"] += 1
            failing = found[number] & FAILING_FORMAT_CODES
            if error is None and failing:
                self.fail("formats", f"line {number}: {lines[number - 1]}: {', '.join(sorted(failing))} "
                                     "but it evaluates")
            if error is not None and not failing:
                self.counts["format expressions that raise without such a finding (not gated; most give a value of the "
                            "wrong type)"] += 1

    def check_dicts(self):
        path = os.path.join(self.work, "dicts.py")
        self.generate("dicts", self.args.dicts, path)
        lines = open(path, encoding="utf-8").read().splitlines()
        runs = self.interpreter("dicts", [path])
        found = collections.Counter(f[1] for f in self.road([path], "F601")[path] or [])
        for number, repeated in runs:
            self.counts["dictionary displays"] += 1
            ours = found[number]
            keys = ast.parse(lines[number - 1]).body[0].value.keys
            if ours > repeated or (ours < repeated and all(literal_key(k) for k in keys)):
                self.fail("dicts", f"line {number}: {lines[number - 1]}: {ours} F601, {repeated} keys repeated "
                                   "when run")
            elif ours < repeated:
                self.counts["repeated keys of other kinds without a finding (not gated)"] += 1


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--minor", type=int, choices=(12, 13, 14), required=True)
    ap.add_argument("--scope", type=int, default=3000)
    ap.add_argument("--formats", type=int, default=5000)
    ap.add_argument("--dicts", type=int, default=4000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--show", type=int, default=10)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as work:
        checker = Checker(args, work)
        checker.check_scope()
        checker.check_formats()
        checker.check_dicts()
        for name, count in checker.counts.items():
            print(f"{name}: {count}")
        for gate, items in checker.failures.items():
            print(f"\n{gate}: {len(items)} disproved (programs of --seed {args.seed})")
            for item in items[:args.show]:
                print("  " + item)
    print(f"lint runs 3.{args.minor}: " + ("FAIL" if checker.failures else "every gated finding agrees with the run"))
    sys.exit(1 if checker.failures else 0)


main()
