"""Lists how the interpreter's compiler loads each name it reads.

  load_kinds.py --list FILE | --bundle FILE

For each input (the paths of a list file, or the records of a bundle:
"<byte length> <name>\\n" and the bytes) that the interpreter compiles, prints
"== NAME" and then one line "LINE COLUMN IDENTIFIER KIND" per name load of
every code object, the column the 0-based UTF-8 byte offset of the load's
position, KIND one of fast (a local), cell (a local captured by an inner
scope), free (a variable of an enclosing function), dict-or-deref (a class
body reading an enclosing function's variable), global, name (looked up
through the frame's locals, globals and builtins) and dict-or-globals.
Inputs that do not compile print "== NAME" and "refused". Loads that carry
two names in one instruction are left out.
"""

import argparse
import dis
import sys
import warnings

KINDS = {
    "LOAD_FAST": "fast",
    "LOAD_FAST_CHECK": "fast",
    "LOAD_FAST_AND_CLEAR": "fast",
    "LOAD_FAST_BORROW": "fast",
    "LOAD_GLOBAL": "global",
    "LOAD_NAME": "name",
    "LOAD_CLASSDEREF": "dict-or-deref",
    "LOAD_FROM_DICT_OR_DEREF": "dict-or-deref",
    "LOAD_FROM_DICT_OR_GLOBALS": "dict-or-globals",
}


def loads(code, out):
    for ins in dis.get_instructions(code):
        kind = KINDS.get(ins.opname)
        if ins.opname == "LOAD_DEREF":
            kind = "free" if ins.argval in code.co_freevars else "cell"
        if kind is None or not isinstance(ins.argval, str) or ins.positions is None:
            continue
        # From 3.13 on a cell handed to an inner function's closure is loaded
        # with LOAD_FAST at the inner scope's position: not a read.
        if kind == "fast" and (ins.argval in code.co_cellvars or ins.argval in code.co_freevars):
            continue
        p = ins.positions
        if p.lineno is None or p.col_offset is None:
            continue
        out.append(f"{p.lineno} {p.col_offset} {ins.argval} {kind}")
    for c in code.co_consts:
        if hasattr(c, "co_code"):
            loads(c, out)


def inputs(args):
    if args.list:
        with open(args.list) as f:
            for line in f:
                path = line.strip()
                if path:
                    with open(path, "rb") as g:
                        yield path, g.read()
    if args.bundle:
        with open(args.bundle, "rb") as f:
            data = f.read()
        i = 0
        while i < len(data):
            eol = data.index(b"\n", i)
            size, name = data[i:eol].split(b" ", 1)
            start = eol + 1
            yield name.decode(), data[start:start + int(size)]
            i = start + int(size)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list")
    parser.add_argument("--bundle")
    args = parser.parse_args()
    warnings.simplefilter("ignore")
    out = sys.stdout
    for name, source in inputs(args):
        out.write(f"== {name}\n")
        try:
            code = compile(source, name, "exec", dont_inherit=True)
        except (SyntaxError, ValueError):
            out.write("refused\n")
            continue
        lines = []
        loads(code, lines)
        out.write("\n".join(lines) + ("\n" if lines else ""))


if __name__ == "__main__":
    main()
