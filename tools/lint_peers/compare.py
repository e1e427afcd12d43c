"""Compares the lint road (lint_dump) with a peer linter (Debian's flake8 or
pycodestyle, on the system Python) over a set of files, finding by finding on
(path, line, column, code), per code and per code family.

    python3 tools/lint_peers/compare.py [--families F,E4,E7] [--peer flake8|pycodestyle]
        [--gate CODES|all|none] [--show N] [--jobs N] [--minor 12|13|14] [--list FILE] [--build DIR]
        [--allowed FILE] [--ours-output FILE] [--peer-output FILE] [PATH...]

PATH is a file or a folder (searched for *.py). Only the codes that the lint
road can produce are compared, within the families asked for. Files that the
peer cannot parse (E999, E902: syntax newer than its Python, unreadable) and
files that the road refuses (no result, or QX002) are left out and counted.
The allowed-differences table (allowed.txt beside this script) says which
disagreements are expected and how the peer's columns are read. Exit status 1
when a gated code (default: every compared code) has a disagreement that the
table does not allow; 2 on a usage or tool error.

--ours-output and --peer-output read saved outputs instead of running the
tools (lint_dump's JSON lines; the peer's "path:line:col:code:text" lines).
"""
import argparse
import collections
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# The codes the lint road makes, by the group that makes them.
ROAD_CODES = (
    "E701 E702 E703 "
    "F501 F502 F503 F504 F505 F506 F507 F508 F509 F521 F522 F523 F524 F525 F541 "
    "F601 F602 F631 F632 F633 F634 F722 F901 "
    "F401 F402 F403 F405 F406 F811 F821 F822 F823 F841 F842 "
    "E402 "
    "E401 E711 E712 E713 E714 E721 E722 E731 E741 E742 E743"
).split()

PEER_FORMAT = "%(path)s:%(row)d:%(col)d:%(code)s:%(text)s"
PEER_LINE = re.compile(r"^(.*):(\d+):(\d+):([A-Z]+\d+):(.*)$")
PEER_LINE_PYCODESTYLE = re.compile(r"^(.*):(\d+):(\d+): ([A-Z]+\d+) (.*)$")
UNPARSED_CODES = ("E999", "E902")


def die(message):
    print(f"lint peers: {message}", file=sys.stderr)
    sys.exit(2)


class Table:
    """The allowed-differences table: 'allow CODE SIDE REGEX' and 'byte-columns PREFIX' entries,
    each after a comment that gives its reason."""

    def __init__(self, path):
        self.allow = []  # (code, side, compiled regex, line number)
        self.byte_columns = []
        self.line_only = []
        self.used = collections.Counter()
        reason = False
        for number, raw in enumerate(open(path, encoding="utf-8"), 1):
            line = raw.strip()
            if not line:
                reason = False
                continue
            if line.startswith("#"):
                reason = True
                continue
            if not reason:
                die(f"{path}:{number}: an entry needs a comment giving its reason above it")
            words = line.split(None, 3)
            if words[0] == "allow" and len(words) == 4 and words[2] in ("ours", "peer", "both"):
                self.allow.append((words[1], words[2], re.compile(words[3]), number))
            elif words[0] == "byte-columns" and len(words) == 2:
                self.byte_columns.append(words[1])
            elif words[0] == "line-only" and len(words) == 2:
                self.line_only.append(words[1])
            else:
                die(f"{path}:{number}: not an entry: {line}")

    def allowed(self, code, side, source_line):
        for entry_code, entry_side, pattern, number in self.allow:
            if entry_code == code and entry_side in (side, "both") and pattern.search(source_line):
                self.used[number] += 1
                return True
        return False

    def in_bytes(self, code):
        return any(code.startswith(p) for p in self.byte_columns)

    def lines_only(self, code):
        return any(code.startswith(p) for p in self.line_only)


def collect_files(paths, list_file):
    files = []
    if list_file:
        files.extend(line.rstrip("\n") for line in open(list_file, encoding="utf-8") if line.strip())
    for p in paths:
        if os.path.isdir(p):
            for folder, dirs, names in os.walk(p):
                dirs.sort()
                files.extend(os.path.join(folder, n) for n in sorted(names) if n.endswith(".py"))
        else:
            files.append(p)
    return files


def run_ours(files, codes, args):
    if args.ours_output:
        text = open(args.ours_output, encoding="utf-8").read()
    else:
        driver = os.path.join(args.build, "tests", "conformance", "lint_dump")
        if not os.access(driver, os.X_OK):
            die(f"{driver} is not built")
        with tempfile.NamedTemporaryFile("w", suffix=".list", delete=False, encoding="utf-8") as f:
            f.write("".join(p + "\n" for p in files))
        try:
            text = subprocess.run([driver, "--select", ",".join(codes), "--minor", str(args.minor), "--jobs", str(args.jobs),
                                   "--list", f.name], check=True, capture_output=True, text=True).stdout
        finally:
            os.unlink(f.name)
    return {r["path"]: r["result"] for r in map(json.loads, text.splitlines())}


def run_peer(files, codes, args):
    if args.peer_output:
        text = open(args.peer_output, encoding="utf-8").read()
    else:
        text = ""
        select = ",".join(codes + list(UNPARSED_CODES))
        for start in range(0, len(files), 400):
            chunk = files[start:start + 400]
            if args.peer == "flake8":
                command = ["flake8", "--isolated", "--exclude", "", "--select", select, "--format", PEER_FORMAT,
                           "-j", str(args.jobs or "auto"), *chunk]
            else:
                command = ["pycodestyle", "--select", select, "--max-line-length", "1000", *chunk]
            done = subprocess.run(command, capture_output=True, text=True)
            if done.returncode not in (0, 1):
                die(f"{command[0]} failed: {done.stderr.strip()}")
            text += done.stdout
    pattern = PEER_LINE if args.peer == "flake8" or args.peer_output else PEER_LINE_PYCODESTYLE
    found = collections.defaultdict(list)
    for line in text.splitlines():
        m = pattern.match(line)
        if m:
            found[m.group(1)].append((int(m.group(2)), int(m.group(3)), m.group(4), m.group(5)))
    return found


def source_lines(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace").splitlines()
    except OSError:
        return []


def char_column(line_text, byte_column):
    """A 1-based column in UTF-8 bytes as a 1-based column in characters."""
    return len(line_text.encode("utf-8")[:byte_column - 1].decode("utf-8", "ignore")) + 1


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("paths", nargs="*")
    ap.add_argument("--list")
    ap.add_argument("--families", default="F,E4,E7")
    ap.add_argument("--peer", choices=("flake8", "pycodestyle"), default="flake8")
    ap.add_argument("--gate", default="all")
    ap.add_argument("--show", type=int, default=20)
    ap.add_argument("--jobs", type=int, default=0)
    ap.add_argument("--minor", type=int, choices=(12, 13, 14), default=12)
    ap.add_argument("--build", default=os.environ.get("QM_BINARY_DIR", os.path.join(ROOT, "build")))
    ap.add_argument("--allowed", default=os.path.join(HERE, "allowed.txt"))
    ap.add_argument("--ours-output")
    ap.add_argument("--peer-output")
    args = ap.parse_args()

    families = [f for f in args.families.split(",") if f]
    codes = [c for c in ROAD_CODES if any(c.startswith(f) for f in families)]
    if args.peer == "pycodestyle":
        codes = [c for c in codes if c.startswith("E")]
    if args.gate == "all":
        gate = set(codes)
    elif args.gate == "none":
        gate = set()
    else:
        prefixes = [g for g in args.gate.split(",") if g]
        gate = {c for c in codes if any(c.startswith(g) for g in prefixes)}
    table = Table(args.allowed)
    files = collect_files(args.paths, args.list)
    if not files:
        die("no files")
    ours = run_ours(files, codes, args)
    peer = run_peer(files, codes, args)

    excluded = collections.Counter()
    stats = collections.defaultdict(collections.Counter)
    shown = collections.defaultdict(list)
    for path in files:
        if path not in ours:
            die(f"lint_dump gave no record for {path}")
        result = ours[path]
        peer_found = peer.get(path, [])
        if any(code in UNPARSED_CODES for _, _, code, _ in peer_found):
            excluded["peer cannot parse"] += 1
            continue
        if result is None or any(d[3] == "QX002" for d in result):
            excluded["road refuses"] += 1
            continue
        lines = source_lines(path)
        text_of = lambda n: lines[n - 1] if 0 < n <= len(lines) else ""
        # Column 0 stands for "anywhere on the line" (line-only codes).
        mine = collections.Counter((d[1], 0 if table.lines_only(d[3]) else d[2], d[3])
                                   for d in result if d[3] in codes)
        theirs = collections.Counter()
        for line, column, code, _ in peer_found:
            if code not in codes:
                continue
            if table.lines_only(code):
                column = 0
            elif table.in_bytes(code):
                column = char_column(text_of(line), column)
            theirs[(line, column, code)] += 1
        unmatched = {"ours": mine - theirs, "peer": theirs - mine}
        for key in mine | theirs:
            code = key[2]
            both = min(mine[key], theirs[key])
            stats[code]["ours"] += mine[key]
            stats[code]["peer"] += theirs[key]
            stats[code]["agree"] += both
            for side, other in (("ours", "peer"), ("peer", "ours")):
                count = unmatched[side][key]
                if count <= 0:
                    continue
                if table.allowed(code, side, text_of(key[0])):
                    stats[code]["allowed"] += count
                    continue
                stats[code]["only " + side] += count
                near = sorted(k[1] for k in unmatched[other] if k[0] == key[0] and k[2] == code)
                hint = f" ({other} at column {', '.join(map(str, near))})" if near else ""
                shown[code].append(f"  {path}:{key[0]}:{key[1]}: only {side}{hint}\n      {text_of(key[0]).strip()}")

    compared = len(files) - sum(excluded.values())
    print(f"lint peers ({args.peer}): {len(files)} files, {compared} compared"
          + "".join(f", {n} left out ({why})" for why, n in sorted(excluded.items())))
    print(f"{'code':6} {'ours':>7} {'peer':>7} {'agree':>7} {'only ours':>9} {'only peer':>9} {'allowed':>7}")
    failing = []
    by_family = collections.defaultdict(collections.Counter)
    for code in codes:
        s = stats[code]
        by_family[code[:2]].update(s)
        bad = s["only ours"] + s["only peer"]
        mark = "  <- gated" if bad and code in gate else ""
        if bad and code in gate:
            failing.append(code)
        if s:
            print(f"{code:6} {s['ours']:7} {s['peer']:7} {s['agree']:7} {s['only ours']:9} {s['only peer']:9} "
                  f"{s['allowed']:7}{mark}")
    for family, s in sorted(by_family.items()):
        if not s:
            continue
        print(f"{family + 'xx':6} {s['ours']:7} {s['peer']:7} {s['agree']:7} {s['only ours']:9} {s['only peer']:9} "
              f"{s['allowed']:7}")
    for code in codes:
        if shown[code]:
            print(f"\n{code}: {len(shown[code])} disagreements" + (f" (first {args.show})" if len(shown[code]) >
                                                                   args.show else ""))
            print("\n".join(shown[code][:args.show]))
    if failing:
        print("\nFAIL: disagreements in gated codes " + ", ".join(failing))
        return 1
    print(f"\nlint peers: agreement on every gated code ({len(gate)} codes)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
