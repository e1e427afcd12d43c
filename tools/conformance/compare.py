"""Compares the front end's records with the interpreter's, record by record.

  compare.py --oracle ORACLE.jsonl --ours OURS.jsonl --label TEXT
             [--min-rate PERCENT] [--show N]

Both files hold one JSON record per input (tools/conformance/oracle.py and the
frontend_dump driver). A record agrees when both sides parsed and the dumps and
position lists are equal, or when both refused with the same message, line and
offset. Records the oracle marks "skip" (bytes that are not UTF-8, a parse that
exhausted the interpreter) are counted apart. Prints the agreement rate and a
readable diff of the first differences; exits 1 when the rate is below
--min-rate.

One difference of interpreter versions is forgiven: a character assigned in a
Unicode version newer than 15.0 is escaped in a string repr by one side and
written as is by the other (the front end's repr uses Unicode 15.0 data at
every tier). Run this script under Python 3.12 (Unicode 15.0).
"""

import argparse
import collections
import json
import re
import sys
import unicodedata

ESCAPE = re.compile(r"(?<!\\)((?:\\\\)*)\\(x[0-9a-f]{2}|u[0-9a-f]{4}|U[0-9a-f]{8})")


def unescape_new_characters(text):
    """Writes escapes of code points unassigned in this Python's Unicode as the
    characters themselves."""
    def repl(m):
        cp = int(m.group(2)[1:], 16)
        if cp >= 0x80 and not 0xD800 <= cp <= 0xDFFF and unicodedata.category(chr(cp)) == "Cn":
            return m.group(1) + chr(cp)
        return m.group(0)
    return ESCAPE.sub(repl, text)


def load(path):
    records = collections.OrderedDict()
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.strip()
            if not line:
                continue
            try:
                r = json.loads(line)
            except ValueError as e:
                sys.exit("%s:%d: not a JSON record (%s)" % (path, n, e))
            records[r["path"]] = r
    return records


def first_difference(a, b):
    n = min(len(a), len(b))
    for i in range(n):
        if a[i] != b[i]:
            return i
    return n


def text_diff(a, b, width=150):
    i = first_difference(a, b)
    start = max(0, i - width // 2)
    pre = "..." if start else ""
    return ("      at char %d\n      interpreter: %s%s\n      ours:        %s%s" %
            (i, pre, a[start:i + width], pre, b[start:i + width]))


def positions_diff(a, b):
    xa, xb = a.split(), b.split()
    i = first_difference(xa, xb)
    lo = max(0, i - 2)
    return ("      at node %d\n      interpreter: %s\n      ours:        %s" %
            (i, " ".join(xa[lo:i + 3]), " ".join(xb[lo:i + 3])))


def error_text(r):
    if r.get("ok"):
        return "parsed"
    return "%s error %r at %s:%s" % (r.get("stage"), r.get("msg"), r.get("lineno"), r.get("offset"))


def compare(want, got):
    """None when the records agree, "version" when they agree after the
    Unicode version effect, else a description of the difference."""
    if want.get("ok") and got.get("ok"):
        notes = []
        if want["dump"] != got["dump"]:
            if unescape_new_characters(want["dump"]) == unescape_new_characters(got["dump"]):
                notes.append("version")
            else:
                return "tree differs\n" + text_diff(want["dump"], got["dump"])
        if want["posdump"] != got["posdump"]:
            return "positions differ\n" + positions_diff(want["posdump"], got["posdump"])
        return "version" if notes else None
    if not want.get("ok") and not got.get("ok"):
        same = (got.get("stage") == want.get("stage") and want.get("msg") == got.get("msg")
                and want.get("lineno") == got.get("lineno") and want.get("offset") == got.get("offset"))
        if same:
            return None
    return "interpreter: %s\n      ours:        %s" % (error_text(want), error_text(got))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--oracle", required=True)
    ap.add_argument("--ours", required=True)
    ap.add_argument("--label", required=True)
    ap.add_argument("--min-rate", type=float, default=0.0)
    ap.add_argument("--show", type=int, default=10)
    args = ap.parse_args()

    want = load(args.oracle)
    got = load(args.ours)
    skipped = collections.Counter()
    kinds = collections.Counter()
    agree = version = 0
    shown = []
    for path, w in want.items():
        if w.get("skip"):
            skipped[w["skip"]] += 1
            continue
        g = got.get(path)
        if g is None:
            verdict = "no record from the front end (crash?)"
        else:
            verdict = compare(w, g)
        if verdict is None:
            agree += 1
            continue
        if verdict == "version":
            agree += 1
            version += 1
            continue
        kinds[verdict.split("\n")[0] if not verdict.startswith("interpreter:") else
              ("refusal differs" if not w.get("ok") and not g.get("ok") else
               "interpreter refuses, ours parses" if g.get("ok") else
               "interpreter parses, ours refuses")] += 1
        if len(shown) < args.show:
            shown.append("  %s: %s" % (path, verdict))

    total = sum(1 for w in want.values() if not w.get("skip"))
    rate = 100.0 * agree / total if total else 100.0
    print("%s: %d of %d agree (%.2f%%)%s%s" % (
        args.label, agree, total, rate,
        "; %d after the Unicode version effect" % version if version else "",
        "; skipped: " + ", ".join("%d %s" % (n, k) for k, n in sorted(skipped.items())) if skipped else ""))
    for k, n in kinds.most_common():
        print("  %6d  %s" % (n, k))
    if shown:
        print("first differences:")
        print("\n".join(shown))
    if rate < args.min_rate:
        print("%s: agreement %.2f%% is below the required %.2f%%" % (args.label, rate, args.min_rate))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
