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
# or "refusal" (one side accepts).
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
    # An async def whose own parameter default yields counts as an
    # asynchronous generator (its header is searched too), so 'return value'
    # in its body is refused; the interpreters accept it.
    ((12, 13, 14), "*async_gen_header_yield*", r"ok", r"'return' with value in async generator", "refusal",
     "the yield search covers the def's header"),
    # 3.14 refuses a def or class named __debug__ while building its symbol
    # table; ours refuses it after the table, so an error the table finds in
    # its body comes first.
    ((14,), "*_debug_body_error*", r"cannot assign to __debug__", r".*", "message",
     "the symbol table's errors come before the checks of names"),
    # The symbol table refuses a type parameter named __classdict__ at every
    # tier (3.13 and 3.14 accept it at module level).
    ((13, 14), "*type_param_classdict*", r"ok", r"reserved name '__classdict__' cannot be used for type parameter",
     "refusal", "the reserved name stays refused"),
    # 3.13 and later no longer read 'from .__future__ import x' as a future
    # import; the check still does, so an unknown feature or a late relative
    # import is refused where those versions accept it. A refused file only
    # goes back to the interpreter.
    ((13, 14), "*future_relative*", r"ok", r"future feature .* is not defined|from __future__ imports must occur.*",
     "refusal", "'from .__future__ import' is still read as a future import"),
    # 3.13 and later accept lambdas and comprehensions in annotation scopes
    # inside a class; the symbol table refuses them as 3.12 does.
    ((13, 14), "*", r"ok", r"Cannot use (lambda|comprehension) in annotation scope within class scope", "refusal",
     "lambdas and comprehensions in class-level annotation scopes stay refused"),
    ((13, 14), "*", r".*", r"Cannot use (lambda|comprehension) in annotation scope within class scope", "message",
     "lambdas and comprehensions in class-level annotation scopes are refused before what is inside them"),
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


def allowed(minor, path, want, got, what):
    wm = "ok" if want.get("ok") else want.get("msg", "")
    gm = "ok" if got.get("ok") else got.get("msg", "")
    for tiers, glob, theirs, ours, kind, _ in ALLOWED:
        if minor in tiers and kind == what and fnmatch.fnmatch(path, glob) and re.fullmatch(theirs, wm) \
                and re.fullmatch(ours, gm):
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
