"""Refusal parity of the front end with one interpreter over refused programs.

  broken_compare.py --oracle ORACLE.jsonl --ours OURS.jsonl --label TEXT
                    --minor M [--origins ORIGINS.jsonl] [--strict] [--show N]

The records come from tools/conformance/oracle.py (the interpreter) and the
frontend_dump driver (the front end), over a corpus of
tools/conformance/broken_corpus.py, whose every case the interpreter refuses.
Per case, in order of importance:

  refusal   the front end refuses too (must hold for every case but the
            deliberate differences below);
  message   the same message;
  position  the same message, line and offset.

Prints the three agreement figures, split by family (generated cases, the
interpreters' own test cases), and the first disagreements of each kind with
the case's text. Differences listed in DELIBERATE below are counted apart,
with their reason, and not held against the figures' strict check.

Without --strict the exit status is 0 whatever the figures (for surveys of
new corpora); with --strict it is 1 unless every case is refused and every
message and position agrees or is a deliberate difference.
"""

import argparse
import collections
import json
import re
import sys

# Deliberate differences: (label, reason, test). A test takes the interpreter's
# record, ours and the case's text and says whether the difference between
# them is this one. Each reason says why the front end answers otherwise.
def line_of(text, lineno):
    lines = re.split(r"\r\n|\r|\n", text)
    return lines[lineno - 1] if 0 < lineno <= len(lines) else ""


def byte_offset_quirk(theirs, ours, text):
    """Python 3.12.1 given the source as bytes reports some offsets in bytes
    (the first character counted is 1) where, given the decoded text, it counts
    characters, as 3.13 and 3.14 do either way: b"\xc3\xa9 x" gives 4, "\u00e9 x"
    gives 3. The system hands the decoded text to the interpreter, and counts
    characters."""
    if MINOR != 12 or ours.get("ok") or ours.get("msg") != theirs.get("msg"):
        return False
    if ours.get("lineno") != theirs.get("lineno") or not ours.get("offset"):
        return False
    prefix = line_of(text, ours["lineno"])[: ours["offset"] - 1]
    return theirs.get("offset") == len(prefix.encode("utf-8")) + 1 != ours["offset"]


def char_at(text, lineno, offset):
    """The character at a 1-based offset of a line ("" outside it)."""
    line = line_of(text, lineno)
    return line[offset - 1] if 0 < offset <= len(line) else ""


def same_place(theirs, ours):
    return theirs.get("lineno") == ours.get("lineno") and theirs.get("offset") == ours.get("offset")


def same_line_message(theirs, ours, messages):
    """Both give the same message, one of `messages`, on the same line."""
    return (ours.get("msg") == theirs.get("msg") and ours.get("msg") in messages
            and ours.get("lineno") == theirs.get("lineno"))


SOFT_KEYWORDS = ("_", "case", "match", "type")


def word_at(text, lineno, offset):
    m = re.match(r"\w+", line_of(text, lineno)[offset - 1:])
    return m.group(0) if m else ""


KEYWORD_CONSTANT = re.compile(r"cannot assign to (True|False|None)")
ANNOTATION_TARGETS = ("only single target (not tuple) can be annotated",
                      "only single target (not list) can be annotated", "illegal target for annotation")
NAME_BEFORE_STRING = re.compile(r"[^\W\d]\w*\s*(?:[rRbBuUfFtT]{0,2})['\"]")


MINOR = 0

DELIBERATE = [
    (
        "3.12.1 byte offsets",
        "Python 3.12.1 counts bytes, not characters, in some offsets when it is "
        "given the source as bytes (the oracle's input); from the decoded text, "
        "as the system gives it, it counts characters, as the front end does",
        byte_offset_quirk,
    ),
    (
        "keyword constant in a call",
        "a keyword argument whose name is True, False or None gets the "
        "'expression cannot contain assignment' wording at the constant, as "
        "for any other expression before '='",
        lambda t, o, text: bool(KEYWORD_CONSTANT.fullmatch(t.get("msg", "")))
        and o.get("msg") == 'expression cannot contain assignment, perhaps you meant "=="?' and same_place(t, o),
    ),
    (
        "argument order wording",
        "the last offending positional argument chooses the wording: after a "
        "'**' argument it is the 'unpacking' one",
        lambda t, o, text: t.get("msg") == "positional argument follows keyword argument"
        and o.get("msg") == "positional argument follows keyword argument unpacking" and same_place(t, o),
    ),
    (
        "unpacking order place at 3.12",
        "a '*' argument after a '**' one is reported at the ',' before the '*' "
        "(3.13 and 3.14 agree; 3.12 points at the '*')",
        lambda t, o, text: MINOR == 12 and same_line_message(
            t, o, ("iterable argument unpacking follows keyword argument unpacking",))
        and o.get("offset", 0) < t.get("offset", 0),
    ),
    (
        "bare star in a lambda",
        "a bare '*' with no named parameter after it is reported at the '*', "
        "in a lambda as in a def (the interpreters point at the lambda's last token)",
        lambda t, o, text: same_line_message(t, o, ("named arguments must follow bare *",))
        and char_at(text, o["lineno"], o["offset"]) == "*",
    ),
    (
        "parenthesised name before '='",
        "a parenthesised name before '=' where no statement begins gets no "
        "misplaced-assignment message",
        lambda t, o, text: t.get("msg") == "cannot assign to name here. Maybe you meant '==' instead of '='?"
        and char_at(text, t["lineno"], t["offset"] - 1) == "(",
    ),
    (
        "annotated target in parentheses",
        "a parenthesised target that cannot be annotated is reported at the "
        "statement's first token",
        lambda t, o, text: same_line_message(t, o, ANNOTATION_TARGETS)
        and o.get("offset", 0) < t.get("offset", 0) and char_at(text, o["lineno"], o["offset"]) == "(",
    ),
    (
        "starred annotation target",
        "a starred annotation target gets 'illegal target for annotation' at the '*'",
        lambda t, o, text: t.get("msg") == "invalid syntax" and o.get("msg") == "illegal target for annotation"
        and char_at(text, o["lineno"], o["offset"]) == "*",
    ),
    (
        "'_' as a pattern target",
        "\"cannot use '_' as a target\" is reported at the token after the '_'",
        lambda t, o, text: same_line_message(t, o, ("cannot use '_' as a target",))
        and o.get("offset", 0) > t.get("offset", 0),
    ),
    (
        "name before a string",
        "a name directly before a string or f-string gets no missing-comma "
        "message at the name",
        lambda t, o, text: t.get("msg") == "invalid syntax. Perhaps you forgot a comma?"
        and bool(NAME_BEFORE_STRING.match(line_of(text, t["lineno"])[t["offset"] - 1:])),
    ),
    (
        "try and else without a handler",
        "a try body followed by 'else' and no handler is reported at the token "
        "after the else block, which is read first (the interpreters stop at the 'else')",
        lambda t, o, text: t.get("msg") == o.get("msg") == "expected 'except' or 'finally' block"
        and line_of(text, t["lineno"])[t["offset"] - 1:].startswith("else")
        and (o["lineno"], o["offset"]) > (t["lineno"], t["offset"]),
    ),
    (
        "soft keyword prefix at 3.14",
        "a name that begins a soft keyword ('m', 'ma', 'cas', 'ty', ...) before "
        "another expression gets no missing-comma message, at every tier (3.14 "
        "excludes only the whole soft keywords)",
        lambda t, o, text: MINOR == 14 and t.get("msg") == "invalid syntax. Perhaps you forgot a comma?"
        and o.get("msg") == "invalid syntax"
        and any(k.startswith(word_at(text, t["lineno"], t["offset"])) and k != word_at(text, t["lineno"], t["offset"])
                for k in SOFT_KEYWORDS if word_at(text, t["lineno"], t["offset"])),
    ),
    (
        "annotation of a non-target",
        "after an expression that cannot be annotated, the annotation is tried "
        "and its error dropped: 'invalid syntax' at the ':'",
        lambda t, o, text: o.get("msg") == "invalid syntax" and t.get("msg") != "invalid syntax"
        and t.get("lineno") == o.get("lineno") and t.get("offset", 0) > o.get("offset", 0)
        and char_at(text, o["lineno"], o["offset"]) == ":",
    ),
    (
        "nesting bound",
        "the front end refuses trees deeper than its nesting bound with "
        "\"too many nested expressions\", where an interpreter may still give "
        "another message; refusing is what matters, and it is safe",
        lambda theirs, ours, text: ours.get("msg") == "too many nested expressions",
    ),
]


def load(path):
    out = collections.OrderedDict()
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.strip()
            if line:
                try:
                    r = json.loads(line)
                except ValueError as e:
                    sys.exit("%s:%d: not a JSON record (%s)" % (path, n, e))
                out[r["path"]] = r
    return out


def family(path, origins):
    o = origins.get(path)
    if o:
        return o.get("family", "?")
    name = re.sub(r".*/", "", path)
    return {"g": "generated", "c": "interpreter"}.get(name[:1], "?")


def case_text(path, limit=400):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return "<unreadable>"
    return text if len(text) <= limit else text[:limit] + " ..."


def deliberate_label(theirs, ours, path):
    text = case_text(path, 1 << 20)
    for label, _, test in DELIBERATE:
        if test(theirs, ours, text):
            return label
    return None


def where(r):
    if r.get("ok"):
        return "accepted"
    return "%r at %s:%s" % (r.get("msg"), r.get("lineno"), r.get("offset"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--oracle", required=True)
    ap.add_argument("--ours", required=True)
    ap.add_argument("--label", required=True)
    ap.add_argument("--minor", type=int, required=True, help="the interpreter's minor version")
    ap.add_argument("--origins")
    ap.add_argument("--strict", action="store_true")
    ap.add_argument("--show", type=int, default=5)
    args = ap.parse_args()
    global MINOR
    MINOR = args.minor

    theirs_all = load(args.oracle)
    ours_all = load(args.ours)
    origins = load(args.origins) if args.origins else {}

    counts = collections.defaultdict(collections.Counter)
    examples = collections.defaultdict(list)
    deliberate = collections.Counter()
    skipped = 0
    missing = []
    for path, theirs in theirs_all.items():
        if "skip" in theirs or theirs.get("ok"):
            skipped += 1  # not a case the interpreter refuses at parse time
            continue
        ours = ours_all.get(path)
        if ours is None:
            missing.append(path)
            continue
        fam = family(path, origins)
        c = counts[fam]
        c["cases"] += 1
        if ours.get("stage") == "internal":
            c["internal"] += 1
            examples["internal failure"].append((path, theirs, ours))
            continue
        if ours.get("ok"):
            label = deliberate_label(theirs, ours, path)
            if label:
                deliberate[label] += 1
                c["deliberate"] += 1
            else:
                examples["accepted, interpreter refuses"].append((path, theirs, ours))
            continue
        c["refused"] += 1
        same_msg = ours.get("msg") == theirs.get("msg")
        same_pos = same_msg and ours.get("lineno") == theirs.get("lineno") and ours.get("offset") == theirs.get("offset")
        if same_msg:
            c["message"] += 1
        if same_pos:
            c["position"] += 1
            continue
        label = deliberate_label(theirs, ours, path)
        if label:
            deliberate[label] += 1
            c["deliberate"] += 1
        else:
            kind = "position differs" if same_msg else "message differs"
            examples[kind].append((path, theirs, ours))

    total = collections.Counter()
    for c in counts.values():
        total.update(c)
    print("== %s: %d refused programs (%d records not refused by the interpreter skipped)"
          % (args.label, total["cases"], skipped))

    def pct(a, b):
        return "%6.2f%%" % (100.0 * a / b) if b else "   n/a "

    print("  %-12s %7s %9s %9s %9s %11s %9s" % ("family", "cases", "refused", "message", "position",
                                               "deliberate", "internal"))
    for fam in sorted(counts) + ["all"]:
        c = total if fam == "all" else counts[fam]
        print("  %-12s %7d %9s %9s %9s %11d %9d" % (fam, c["cases"], pct(c["refused"], c["cases"]),
                                                  pct(c["message"], c["cases"]), pct(c["position"], c["cases"]),
                                                  c["deliberate"], c["internal"]))
    for label, reason, _ in DELIBERATE:
        if deliberate[label]:
            print("  deliberate: %d x %s (%s)" % (deliberate[label], label, reason))
    if missing:
        print("  %d cases have no record of ours (first: %s)" % (len(missing), missing[0]))

    for kind in ("internal failure", "accepted, interpreter refuses", "message differs", "position differs"):
        cases = examples.get(kind, [])
        if not cases:
            continue
        print("-- %s: %d; first %d:" % (kind, len(cases), min(args.show, len(cases))))
        for path, theirs, ours in cases[: args.show]:
            print("   %s" % path)
            print("     text:        %r" % case_text(path))
            print("     interpreter: %s" % where(theirs))
            print("     ours:        %s" % (ours.get("msg") if ours.get("stage") == "internal" else where(ours)))

    if args.strict:
        bad = len(missing) + total["internal"] + sum(
            len(examples.get(k, [])) for k in ("accepted, interpreter refuses", "message differs", "position differs"))
        if bad:
            print("STRICT: %d cases disagree" % bad)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
