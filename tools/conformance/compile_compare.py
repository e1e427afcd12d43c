"""Refusal parity of the compile stage with one interpreter.

  compile_compare.py --minor M --label TEXT --oracle ORACLE.jsonl --ours OURS.jsonl [--show N]

Records come from tools/conformance/oracle.py (parse with the interpreter, then
compile(source, path, "exec", dont_inherit=True)) and the frontend_dump driver
(parse, then run_compile_checks). Per input, in order of importance:

  refusal   both refuse, or both accept (must hold for every input but the
            allowed differences below);
  message   both refuse with the same message;
  position  the same message, line and offset.

Prints the three figures. Exits 1 when an input is refused by one side only,
or refused with another message or position, unless ALLOWED forgives it.
"""

import argparse
import collections
import fnmatch
import json
import re
import sys

# Allowed differences: (tiers, input glob, interpreter's message regex ("ok"
# for an accepted input), ours (same form), what differs, why ours stays).
# "what differs" is "position" (same message, other line or offset), "message"
# or "refusal" (one side accepts). A regex holding "@" is matched against the
# message followed by "@LINE:OFFSET".
ALLOWED = [
    # Import names are checked at the alias that binds the name, as 3.14 reports
    # them; 3.12 and 3.13 point at the import statement.
    ((12, 13), "*", r"cannot assign to __debug__", r"cannot assign to __debug__", "position",
     "a bound import name is reported at its alias (3.14's place), not at the statement"),
    # Places and wordings of the match checks: an invalid mapping key is
    # reported at the key; alternatives binding different names at the
    # alternative that differs; a capture repeated by a first alternative as a
    # repeated name; and a repeated class-pattern attribute at the first name
    # that repeats an earlier one. The interpreters point at the whole pattern
    # and compare each name with the later ones.
    ((12, 13, 14), "*", r"mapping pattern keys may only match literals and attribute lookups",
     r"mapping pattern keys may only match literals and attribute lookups", "position", "reported at the key"),
    ((12, 13, 14), "*", r"alternative patterns bind different names", r"alternative patterns bind different names",
     "position", "reported at the alternative that binds other names"),
    ((12, 13, 14), "*", r"alternative patterns bind different names", r"multiple assignments to name '\w+' in pattern",
     "message", "a name bound before an or-pattern and again in its first alternative is a repeated name"),
    ((12, 13, 14), "*", r"attribute name repeated in class pattern: \w+", r"attribute name repeated in class pattern: \w+",
     "message", "the first attribute that repeats an earlier one is reported"),
    # 'yield from' at module or class level is reported with the message of
    # 'yield'.
    ((12, 13, 14), "*", r"'yield from' outside function", r"'yield' outside function", "message",
     "one message for both kinds of yield outside functions"),
    # The symbol table refuses a type parameter named __classdict__ at every
    # tier (3.13 accepts it at module level).
    ((13,), "*type_param_classdict*", r"ok", r"reserved name '__classdict__' cannot be used for type parameter",
     "refusal", "the reserved name stays refused"),
    # Leaving a with or finally block on its way out of an except* handler, the
    # compiler loses the place of the break, continue or return and reports
    # line -1; ours stays at the statement.
    ((12, 13, 14), "*", r"'break', 'continue' and 'return' cannot appear in an except\* block@-1:0",
     r"'break', 'continue' and 'return' cannot appear in an except\* block", "position",
     "the statement is reported where the interpreter gives no line"),
]


def load(path):
    records = collections.OrderedDict()
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.strip():
                r = json.loads(line)
                records[r["path"]] = r
    return records


def text(r):
    if r.get("ok"):
        return "ok"
    return "%s: %s at %s:%s" % (r.get("stage"), r.get("msg"), r.get("lineno"), r.get("offset"))


def verdict(r, with_position):
    if r.get("ok"):
        return "ok"
    if with_position:
        return "%s@%s:%s" % (r.get("msg", ""), r.get("lineno"), r.get("offset"))
    return r.get("msg", "")


def allowed(minor, path, want, got, what):
    for tiers, glob, theirs, ours, kind, _ in ALLOWED:
        if minor in tiers and kind == what and fnmatch.fnmatch(path, glob) \
                and re.fullmatch(theirs, verdict(want, "@" in theirs)) and re.fullmatch(ours, verdict(got, "@" in ours)):
            return True
    return False


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--minor", type=int, required=True)
    ap.add_argument("--label", required=True)
    ap.add_argument("--oracle", required=True)
    ap.add_argument("--ours", required=True)
    ap.add_argument("--show", type=int, default=15)
    args = ap.parse_args()
    want = load(args.oracle)
    got = load(args.ours)
    counts = collections.Counter()
    failures = []
    forgiven = collections.Counter()
    for path, w in want.items():
        if w.get("skip"):
            counts["skipped"] += 1
            continue
        g = got.get(path, {"ok": False, "stage": "missing", "msg": "no record (crash?)"})
        counts["total"] += 1
        refused = not w.get("ok")
        counts["refused by the interpreter"] += refused
        if refused != (not g.get("ok")) or g.get("stage") == "internal":
            if allowed(args.minor, path, w, g, "refusal"):
                forgiven["refusal"] += 1
            else:
                failures.append((path, w, g, "refusal"))
            continue
        counts["refusal agrees"] += 1
        if not refused:
            counts["message agrees"] += 1
            counts["position agrees"] += 1
            continue
        if w.get("msg") != g.get("msg"):
            if allowed(args.minor, path, w, g, "message"):
                forgiven["message"] += 1
            else:
                failures.append((path, w, g, "message"))
            continue
        counts["message agrees"] += 1
        if (w.get("lineno"), w.get("offset")) != (g.get("lineno"), g.get("offset")):
            if allowed(args.minor, path, w, g, "position"):
                forgiven["position"] += 1
            else:
                failures.append((path, w, g, "position"))
            continue
        counts["position agrees"] += 1
    total = counts["total"] or 1
    print("%s: %d inputs (%d refused by the interpreter%s)" % (
        args.label, counts["total"], counts["refused by the interpreter"],
        ", %d skipped" % counts["skipped"] if counts["skipped"] else ""))
    for k in ("refusal", "message", "position"):
        print("  %-8s agrees %6d of %d (%.2f%%)%s" % (
            k, counts[k + " agrees"], counts["total"], 100.0 * counts[k + " agrees"] / total,
            "; %d allowed differences" % forgiven[k] if forgiven[k] else ""))
    if failures:
        print("  %d differences outside the allowed list; the first:" % len(failures))
        for path, w, g, what in failures[:args.show]:
            print("   [%s] %s\n      interpreter: %s\n      ours:        %s" % (what, path, text(w), text(g)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
