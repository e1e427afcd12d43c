"""Compares the binding classes of the reads with the interpreter's loads.

  classes_compare.py --ours OURS --theirs THEIRS --label TEXT [--skip-annotations]

OURS is lexical_dump --classes output, THEIRS load_kinds.py output, both of
the same inputs. For every read that both list at one position (line, byte
column, identifier) the class must agree with how the compiler loads the name:
a local read is a fast, cell or name load (dict-or-deref in a type-parameter
scope that sees its class's names), in the module scope a name or
global load, in a comprehension of a class body also a free load (the class
body's code reads it); a closure read a free or dict-or-deref load (the second in a
class body), or a dict-or-globals load when it reaches the names of the class
that its scope sees; the implicit class cell a free or dict-or-deref load; a module, builtin or
unresolved read a global, name or dict-or-globals load. Comprehension-bound
reads are not compared, nor with --skip-annotations the reads in annotations
(from 3.14 on the compiler reads them in annotation scopes of their own, the
analysis in the scope around them). Reads on one side only (code the compiler drops,
annotations it does not evaluate, loads it adds) are counted, not compared.
Exit status 1 on any disagreement.
"""

import argparse
import sys

ALLOWED = {
    "local": {"fast", "cell", "name", "dict-or-deref"},
    "module-local": {"name", "global", "dict-or-globals"},
    "class-comprehension-local": {"fast", "cell", "free", "dict-or-deref", "global", "name"},
    "closure": {"free", "dict-or-deref", "dict-or-globals"},
    "implicit_class": {"free", "dict-or-deref"},
    "module": {"global", "name", "dict-or-globals"},
    "builtin_or_implicit": {"global", "name", "dict-or-globals"},
    "unresolved": {"global", "name", "dict-or-globals"},
}


def read_blocks(path):
    blocks = {}
    name = None
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("== "):
                name = line[3:]
                blocks[name] = {}
            elif line in ("refused", "failed"):
                blocks[name] = line
            elif line:
                row, col, ident, what = line.split(" ")[:4]
                if line.endswith(" annotation"):
                    what = "annotation:" + what
                blocks[name].setdefault((int(row), int(col), ident), set()).add(what)
    return blocks


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ours", required=True)
    parser.add_argument("--theirs", required=True)
    parser.add_argument("--label", required=True)
    parser.add_argument("--skip-annotations", action="store_true")
    args = parser.parse_args()
    ours = read_blocks(args.ours)
    theirs = read_blocks(args.theirs)
    compared = only_ours = only_theirs = files = 0
    refusals = []
    bad = []
    for name, mine in ours.items():
        other = theirs.get(name)
        if other is None:
            continue
        if isinstance(mine, str) or isinstance(other, str):
            if mine != other and not (mine == "refused" and other == "refused"):
                refusals.append(f"{name}: ours {mine if isinstance(mine, str) else 'analysed'}, "
                                f"interpreter {other if isinstance(other, str) else 'compiled'}")
            continue
        files += 1
        for key, classes in mine.items():
            kinds = other.get(key)
            if kinds is None:
                only_ours += 1
                continue
            for cls in classes:
                if cls.startswith("annotation:"):
                    if args.skip_annotations:
                        continue
                    cls = cls[len("annotation:"):]
                if cls == "comprehension":
                    continue
                compared += 1
                if not kinds & ALLOWED[cls]:
                    bad.append(f"{name}:{key[0]}:{key[1]} {key[2]}: {cls}, interpreter {'/'.join(sorted(kinds))}")
        only_theirs += sum(1 for key in other if key not in mine)
    print(f"{args.label}: {files} inputs, {compared} reads compared, {len(bad)} disagreements; "
          f"{only_ours} reads with no load, {only_theirs} loads with no read; "
          f"{len(refusals)} inputs refused on one side only")
    for line in (bad + refusals)[:40]:
        print("  " + line)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
