"""Checks the road's records (check_dump) against the interpreter's verdicts
(oracle.py): no record may be QX000; a file the interpreter compiles gives a
list of findings; a file it refuses while parsing gives a failure (or QX002,
the road's own refusal of a file that is not UTF-8). A file refused only by the
compile-time checks is counted apart. Outside the strict profile no
strict-only code may appear; every other rule code (all of them under the
strict profile) must appear somewhere, so that a rule group that silently
finds nothing shows. Prints a summary and the number of findings per code;
exit status 1 on any mismatch.

    tools/pyref --minor 12 tools/check_road/compare.py --label L [--profile P] ORACLE OURS
"""
import argparse
import json
import sys
from collections import Counter

STRICT_ONLY_CODES = {"QX203", "QX205", "QX206", "QX207"}
RULE_CODES = {"QX101", "QX102", "QX103", "QX201", "QX202", "QX203", "QX204", "QX205", "QX206", "QX207",
              "QX301", "QX302", "QX303", "QX401", "QX402", "QX501", "QX502", "QX503", "QX504"}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--label", required=True)
    ap.add_argument("--profile", default="strict")
    ap.add_argument("oracle")
    ap.add_argument("ours")
    args = ap.parse_args()
    oracle = [json.loads(line) for line in open(args.oracle, encoding="utf-8")]
    ours = [json.loads(line) for line in open(args.ours, encoding="utf-8")]
    problems = []
    if len(oracle) != len(ours):
        problems.append(f"{len(oracle)} verdicts, {len(ours)} records")
    counts = {"files": 0, "lists": 0, "failures": 0, "qx002": 0, "compile_only_lists": 0, "findings": 0}
    per_code = Counter()
    for o, r in zip(oracle, ours):
        counts["files"] += 1
        if o["path"] != r["path"]:
            problems.append(f"order: {o['path']} against {r['path']}")
            break
        result = r["result"]
        if result is None:
            counts["failures"] += 1
        else:
            counts["lists"] += 1
            counts["findings"] += len(result)
            codes = {d[3] for d in result}
            per_code.update(d[3] for d in result)
            if "QX000" in codes:
                problems.append(f"{o['path']}: QX000")
            if args.profile != "strict" and codes & STRICT_ONLY_CODES:
                problems.append(f"{o['path']}: {sorted(codes & STRICT_ONLY_CODES)} outside the strict profile")
            if "QX002" in codes:
                counts["qx002"] += 1
        if o["compile"] and result is None:
            problems.append(f"{o['path']}: the interpreter compiles it, the road refuses it: {r['failure']}")
        elif not o["parse"] and result is not None and not (len(result) == 1 and result[0][3] == "QX002"):
            problems.append(f"{o['path']}: the interpreter refuses it, the road gives findings")
        elif o["parse"] and not o["compile"] and result is not None:
            counts["compile_only_lists"] += 1
    expected = RULE_CODES if args.profile == "strict" else RULE_CODES - STRICT_ONLY_CODES
    for code in sorted(expected - set(per_code)):
        problems.append(f"no {code} finding in any file")
    print(f"{args.label}: " + ", ".join(f"{k} {v}" for k, v in counts.items()))
    print(f"{args.label}: per code: " + ", ".join(f"{c} {n}" for c, n in sorted(per_code.items())))
    for p in problems[:40]:
        print("  " + p)
    if problems:
        print(f"{args.label}: {len(problems)} problems")
        sys.exit(1)


if __name__ == "__main__":
    main()
