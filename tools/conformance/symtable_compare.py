"""Compares the symbol tables of frontend_dump --symtable with the interpreter's.

  symtable_compare.py --minor N --label TEXT --oracle ORACLE.jsonl --ours OURS.jsonl
                      --allowed ALLOWED.txt [--show N]

A record agrees when both sides give the same table text, or both refuse with
the same stage, message, line and offset. A record that differs is forgiven
only by a rule of the allowed-differences table (symtable_allowed.txt, which
says why each exists). Records the oracle marks "skip" are counted apart.
Exits 1 on any difference that no rule forgives.
"""

import argparse
import collections
import difflib
import fnmatch
import json
import re
import sys

Rule = collections.namedtuple("Rule", "tiers input interpreter ours reason line")


def load_rules(path, minor):
    rules = []
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            parts = [p.strip() for p in line.split(" | ")]
            if len(parts) != 5:
                sys.exit("%s:%d: expected 5 fields separated by ' | '" % (path, n))
            tiers = {int(t) for t in parts[0].split(",")}
            if minor in tiers:
                rules.append(Rule(tiers, parts[1], parts[2], parts[3], parts[4], n))
    return rules


def load(path):
    records = collections.OrderedDict()
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.strip():
                r = json.loads(line)
                records[r["path"]] = r
    return records


def verdict(r):
    if r.get("ok"):
        return "ok"
    return "refused: %s" % r.get("msg")


def same(a, b):
    if a.get("ok") != b.get("ok"):
        return False
    if a.get("ok"):
        return a["symtable"] == b["symtable"]
    return (a.get("stage"), a.get("msg"), a.get("lineno"), a.get("offset")) == \
        (b.get("stage"), b.get("msg"), b.get("lineno"), b.get("offset"))


def changed_lines(a, b):
    """The lines only the interpreter's table has and those only ours has (indent dropped)."""
    removed, added = [], []
    for d in difflib.ndiff(a.splitlines(), b.splitlines()):
        if d.startswith("- "):
            removed.append(d[2:].strip())
        elif d.startswith("+ "):
            added.append(d[2:].strip())
    return removed, added


def side_matches(pattern, r, lines):
    """A rule side: "any", "ok", "refused: REGEX" (the message), or "lines: REGEX"
    (every changed table line of that side matches, and there is at least one)."""
    if pattern == "any":
        return True
    if pattern == "ok":
        return bool(r.get("ok"))
    if pattern.startswith("refused: "):
        return not r.get("ok") and re.fullmatch(pattern[len("refused: "):], r.get("msg") or "") is not None
    if pattern.startswith("lines: "):
        rx = pattern[len("lines: "):]
        return bool(r.get("ok")) and lines is not None and \
            all(re.fullmatch(rx, x) for x in lines) and len(lines) > 0
    sys.exit("unknown rule side: %r" % pattern)


def forgiving_rule(rules, path, theirs, ours):
    removed = added = None
    if theirs.get("ok") and ours.get("ok"):
        removed, added = changed_lines(theirs["symtable"], ours["symtable"])
    for rule in rules:
        if not fnmatch.fnmatchcase(path, rule.input):
            continue
        if side_matches(rule.interpreter, theirs, removed) and side_matches(rule.ours, ours, added):
            return rule
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--minor", type=int, required=True)
    ap.add_argument("--label", required=True)
    ap.add_argument("--oracle", required=True)
    ap.add_argument("--ours", required=True)
    ap.add_argument("--allowed", required=True)
    ap.add_argument("--show", type=int, default=5)
    args = ap.parse_args()
    rules = load_rules(args.allowed, args.minor)
    theirs_all = load(args.oracle)
    ours_all = load(args.ours)
    agree = skipped = 0
    forgiven = collections.Counter()
    faults = []
    for path, theirs in theirs_all.items():
        if "skip" in theirs:
            skipped += 1
            continue
        ours = ours_all.get(path, {"ok": False, "msg": "missing record"})
        if same(theirs, ours):
            agree += 1
            continue
        rule = forgiving_rule(rules, path, theirs, ours)
        if rule:
            forgiven[rule.line] += 1
        else:
            faults.append((path, theirs, ours))
    total = len(theirs_all) - skipped
    print("%s: %d inputs, %d equal, %d allowed differences, %d faults, %d skipped" %
          (args.label, total, agree, sum(forgiven.values()), len(faults), skipped))
    for line, count in sorted(forgiven.items()):
        print("  allowed by rule at line %d: %d" % (line, count))
    for path, theirs, ours in faults[:args.show]:
        print("  DIFFERS %s" % path)
        if theirs.get("ok") and ours.get("ok"):
            diff = list(difflib.unified_diff(theirs["symtable"].splitlines(), ours["symtable"].splitlines(),
                                             "interpreter", "ours", lineterm="", n=1))
            print("\n".join("      " + d for d in diff[:24]))
        else:
            print("      interpreter: %s" % json.dumps({k: theirs.get(k) for k in ("stage", "msg", "lineno", "offset")}))
            print("      ours:        %s" % json.dumps({k: ours.get(k) for k in ("stage", "msg", "lineno", "offset")}))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
