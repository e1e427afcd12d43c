"""Builds a corpus of programs that the running interpreter refuses.

Run it under the reference interpreter of one tier (tools/pyref --minor M):

    broken_corpus.py --out DIR [--seed N] [--count N] [--stdlib DIR] [--tests DIR]

Two families of cases, each kept only when this interpreter's parser refuses it
(compile with PyCF_ONLY_AST raises SyntaxError; giving up with RecursionError or
MemoryError does not count):

  g*.py  generated: statements and small functions cut from the standard library
         (--stdlib, the interpreter's own by default), broken by one or two
         mutations of their tokens: deletion, duplication, swap, insertion or
         replacement from a vocabulary of keywords, operators and literals,
         broken indentation, joined or split lines, unbalanced brackets, damaged
         strings and f-strings, stray characters, truncation.
  c*.py  the interpreters' own syntax-error cases: doctest examples and the code
         strings given to the checking helpers of the syntax-related test files
         under --tests (the interpreter's Lib/test by default; pyodide has none,
         so 3.14 is given 3.13's).

Everything is deterministic for a given seed, interpreter and library. Writes
DIR/cases/*.py (UTF-8, no NUL), DIR/list.txt (the case paths, one a line, in
order) and DIR/origins.jsonl (per case: path, family, where it came from and,
for generated cases, the mutations applied).
"""

import argparse
import ast
import doctest
import hashlib
import io
import json
import keyword
import os
import random
import sys
import textwrap
import tokenize
import warnings

PARSE_ONLY = ast.PyCF_ONLY_AST

# Syntax-related test files whose code strings are syntax-error cases.
TEST_FILES = [
    "test_syntax.py", "test_exceptions.py", "test_grammar.py", "test_fstring.py",
    "test_eof.py", "test_positional_only_arg.py", "test_patma.py", "test_genexps.py",
    "test_unpack_ex.py", "test_unpack.py", "test_string_literals.py",
    "test_named_expressions.py", "test_type_params.py", "test_type_aliases.py",
    "test_keywordonlyarg.py", "test_compile.py", "test_coroutines.py", "test_global.py",
    "test_flufl.py", "test_except_star.py", "test_exception_group.py", "test_listcomps.py",
    "test_setcomps.py", "test_dictcomps.py", "test_with.py", "test_decorators.py",
    "test_generators.py", "test_asyncgen.py", "test_scope.py", "test_print.py",
    "test_raise.py", "test_pep646_syntax.py", "test_utf8source.py", "test_unparse.py",
    "test_ast/test_ast.py", "test_ast.py", "test_tstring.py", "test_class.py",
]

# Helpers of those files that take a code string: the first string argument and
# every string of a list or tuple argument are cases.
CHECKERS = {
    "_check_error", "check_syntax_error", "_check_syntax_error", "check", "compile",
    "exec", "eval", "parse", "assertAllRaise", "assertSyntaxError", "assertInvalid",
    "assertRaisesSyntaxError", "assert_syntax_error", "_syntax_error", "check_error",
    "_check_in_scopes", "check_ast_roundtrip", "assertASTEqual", "dedent", "_check_code",
    "check_src_roundtrip", "_check_content", "check_tokenize", "assertNotWarns",
    "_test_syntax_error", "assert_error", "assertSyntaxErrorMessage",
}

HARD_KEYWORDS = sorted(keyword.kwlist)
SOFT_KEYWORDS = ["match", "case", "type", "_"]
OPERATORS = [
    "(", ")", "[", "]", "{", "}", ":", ",", ";", ".", "...", "=", "==", "!=", ":=",
    "+", "-", "*", "**", "/", "//", "%", "@", "|", "&", "^", "~", "<", ">", "<=",
    ">=", "<<", ">>", "->", "+=", "-=", "*=", "/=", "**=", "|=", "!", "\\",
]
LITERALS = [
    "1", "0", "1.5", "1j", "0x1F", "1_000", "'s'", '"s"', "b'b'", "f'{x}'", "f'x'",
    "rb'r'", "t'{x}'", "None", "True", "False", "x", "y", "self", "print", "__debug__",
    "f'{x!r:>{w}}'", "'''doc'''", "f'{x=}'",
]
STRAY = ["$", "?", "`", "\u20ac", "\u00a0", "\t", "\x0c", "\u2019", "\u00e9", "\\", "\r", "#"]
INDENTS = ["", " ", "  ", "    ", "\t", "        ", " \t"]


def refused(data):
    """The interpreter's parser refuses `data` (bytes) with a SyntaxError."""
    try:
        compile(data, "<case>", "exec", PARSE_ONLY)
    except SyntaxError:
        return True
    except (RecursionError, MemoryError, ValueError, OverflowError):
        return False  # gave up or refused before parsing: not a parity case
    return False


def usable(text):
    if "\0" in text or len(text) > 20000 or not text.strip():
        return None
    try:
        return text.encode("utf-8")
    except UnicodeEncodeError:
        return None


# ---- cases cut from the standard library ------------------------------------

def library_files(stdlib):
    out = []
    for dirpath, dirnames, filenames in os.walk(stdlib):
        dirnames[:] = sorted(d for d in dirnames if d not in ("site-packages", "__pycache__"))
        for name in sorted(filenames):
            if name.endswith(".py"):
                out.append(os.path.join(dirpath, name))
    return sorted(out)


def snippets_of(path):
    """Source texts of the small statements of one file (whole lines, dedented),
    each of which parses on its own."""
    try:
        with open(path, "rb") as f:
            data = f.read()
        if len(data) > 300_000:
            return []
        text = data.decode("utf-8")
        tree = compile(data, path, "exec", PARSE_ONLY)
    except (SyntaxError, UnicodeDecodeError, ValueError, RecursionError, MemoryError):
        return []
    lines = text.splitlines(keepends=True)
    out = []
    for node in ast.walk(tree):
        if not isinstance(node, ast.stmt):
            continue
        first = node.lineno
        if getattr(node, "decorator_list", None):
            first = min(d.lineno for d in node.decorator_list)
        last = node.end_lineno
        if last - first > 12:
            continue
        snippet = textwrap.dedent("".join(lines[first - 1:last]))
        if not snippet.endswith("\n"):
            snippet += "\n"
        data = usable(snippet)
        if data is not None and len(data) < 1500 and not refused(data):
            out.append(snippet)
    return out


def tokens_of(text):
    """(start, end, type, string) of each token, offsets in characters."""
    starts = [0]
    for line in text.splitlines(keepends=True):
        starts.append(starts[-1] + len(line))
    out = []
    try:
        for tok in tokenize.generate_tokens(io.StringIO(text).readline):
            if tok.type in (tokenize.ENDMARKER, tokenize.DEDENT):
                continue
            (r1, c1), (r2, c2) = tok.start, tok.end
            if r1 - 1 >= len(starts) or r2 - 1 >= len(starts):
                continue
            start, end = starts[r1 - 1] + c1, starts[r2 - 1] + c2
            if start < end:
                out.append((start, end, tok.type, tok.string))
    except (tokenize.TokenError, SyntaxError, IndentationError):
        pass
    return out


def vocabulary(rng):
    pick = rng.random()
    if pick < 0.35:
        return rng.choice(HARD_KEYWORDS + SOFT_KEYWORDS)
    if pick < 0.8:
        return rng.choice(OPERATORS)
    return rng.choice(LITERALS)


def mutate(text, rng):
    """One random mutation of `text`: (new text, label) or None."""
    toks = tokens_of(text)
    if not toks:
        return None
    op = rng.choice([
        "delete", "delete", "duplicate", "swap", "insert", "insert", "replace",
        "replace", "indent", "join", "split", "bracket", "keyword", "truncate",
        "string", "stray",
    ])
    start, end, kind, string = rng.choice(toks)
    if op == "delete":
        return text[:start] + text[end:], f"delete {string!r}@{start}"
    if op == "duplicate":
        return text[:end] + " " + string + text[end:], f"duplicate {string!r}@{start}"
    if op == "swap":
        i = rng.randrange(len(toks))
        if i + 1 >= len(toks):
            return None
        (s1, e1, _, a), (s2, e2, _, b) = toks[i], toks[i + 1]
        return text[:s1] + b + text[e1:s2] + a + text[e2:], f"swap {a!r} {b!r}@{s1}"
    if op == "insert":
        word = vocabulary(rng)
        at = rng.choice([start, end])
        pad = rng.choice(["", " "])
        return text[:at] + pad + word + pad + text[at:], f"insert {word!r}@{at}"
    if op == "replace":
        word = vocabulary(rng)
        return text[:start] + word + text[end:], f"replace {string!r}->{word!r}@{start}"
    if op == "keyword":
        names = [t for t in toks if t[2] == tokenize.NAME]
        if not names:
            return None
        start, end, _, string = rng.choice(names)
        word = rng.choice(HARD_KEYWORDS + SOFT_KEYWORDS)
        return text[:start] + word + text[end:], f"keyword {string!r}->{word!r}@{start}"
    if op == "indent":
        lines = text.splitlines(keepends=True)
        i = rng.randrange(len(lines))
        body = lines[i].lstrip(" \t")
        old = lines[i][: len(lines[i]) - len(body)]
        new = rng.choice([old + " ", old[:-1], "", old + "    ", old + "\t",
                          old.replace("    ", "\t"), rng.choice(INDENTS)])
        lines[i] = new + body
        return "".join(lines), f"indent line {i + 1} {old!r}->{new!r}"
    if op == "join":
        breaks = [i for i, c in enumerate(text[:-1]) if c == "\n"]
        if not breaks:
            return None
        at = rng.choice(breaks)
        glue = rng.choice(["", " ", "; ", "\\\n"])
        return text[:at] + glue + text[at + 1:], f"join@{at} {glue!r}"
    if op == "split":
        at = rng.choice([start, end])
        return text[:at] + "\n" + rng.choice(INDENTS) + text[at:], f"split@{at}"
    if op == "bracket":
        brackets = [t for t in toks if t[3] in "()[]{}" and len(t[3]) == 1]
        if brackets and rng.random() < 0.5:
            start, end, _, string = rng.choice(brackets)
            return text[:start] + text[end:], f"unbracket {string!r}@{start}"
        word = rng.choice("()[]{}")
        at = rng.choice([start, end])
        return text[:at] + word + text[at:], f"bracket {word!r}@{at}"
    if op == "truncate":
        return text[:rng.choice([start, end])], f"truncate@{start}"
    if op == "string":
        strings = [t for t in toks if t[2] == tokenize.STRING or "FSTRING" in tokenize.tok_name[t[2]]
                   or "TSTRING" in tokenize.tok_name[t[2]]]
        if not strings:
            return None
        start, end, _, string = rng.choice(strings)
        at = rng.randrange(start, end + 1)
        piece = rng.choice(["'", '"', "{", "}", "!", ":", "=", "\\", "{x", "}}", "\n", "!r", "{{"])
        if rng.random() < 0.3:
            return text[:end - 1] + text[end:], f"unclose string@{start}"
        return text[:at] + piece + text[at:], f"string {piece!r}@{at}"
    if op == "stray":
        ch = rng.choice(STRAY)
        at = rng.choice([start, end])
        return text[:at] + ch + text[at:], f"stray {ch!r}@{at}"
    return None


def generated_cases(stdlib, count, rng):
    files = library_files(stdlib)
    rng.shuffle(files)
    pool = []
    for path in files[:400]:
        rel = os.path.relpath(path, stdlib)
        pool.extend((rel, s) for s in snippets_of(path))
        if len(pool) > 20 * count:
            break
    if not pool:
        return []
    seen, out, tries = set(), [], 0
    while len(out) < count and tries < 30 * count:
        tries += 1
        origin, text = rng.choice(pool)
        labels = []
        for _ in range(1 if rng.random() < 0.7 else 2):
            step = mutate(text, rng)
            if step is None:
                break
            text, label = step
            labels.append(label)
        if not labels:
            continue
        data = usable(text)
        if data is None or data in seen or not refused(data):
            continue
        seen.add(data)
        out.append((data, {"family": "generated", "from": origin, "mutations": labels}))
    return out


# ---- the interpreters' own syntax-error cases ------------------------------

def doctest_sources(text):
    try:
        return [e.source for e in doctest.DocTestParser().get_examples(text)]
    except ValueError:
        return []


def call_name(func):
    if isinstance(func, ast.Name):
        return func.id
    if isinstance(func, ast.Attribute):
        return func.attr
    return None


def strings_in(node):
    if isinstance(node, ast.Constant) and isinstance(node.value, str):
        yield node.value
    elif isinstance(node, (ast.List, ast.Tuple, ast.Set)):
        for elt in node.elts:
            yield from strings_in(elt)
    elif isinstance(node, ast.Call) and call_name(node.func) == "dedent" and node.args:
        for s in strings_in(node.args[0]):
            yield textwrap.dedent(s)


def test_file_cases(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        tree = ast.parse(data)
    except (SyntaxError, ValueError):
        return []
    out = []
    for node in ast.walk(tree):
        if isinstance(node, ast.Constant) and isinstance(node.value, str) and ">>>" in node.value:
            out.extend(doctest_sources(node.value))
        if isinstance(node, ast.Call) and call_name(node.func) in CHECKERS:
            taken = False
            for arg in node.args:
                if isinstance(arg, ast.Constant) and isinstance(arg.value, str):
                    if not taken:
                        out.append(textwrap.dedent(arg.value))
                        taken = True
                else:
                    out.extend(strings_in(arg))
    return out


def interpreter_cases(tests_dir):
    seen, out = set(), []
    for name in TEST_FILES:
        path = os.path.join(tests_dir, name)
        if not os.path.isfile(path):
            continue
        for text in test_file_cases(path):
            data = usable(text)
            if data is None or data in seen or not refused(data):
                continue
            seen.add(data)
            out.append((data, {"family": "interpreter", "from": name}))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--seed", type=int, default=20241214)
    ap.add_argument("--count", type=int, default=3000, help="generated cases")
    ap.add_argument("--stdlib", default=os.path.dirname(os.__file__))
    ap.add_argument("--tests", default=None, help="folder of the syntax test files (Lib/test)")
    args = ap.parse_args()
    sys.setrecursionlimit(10000)
    warnings.simplefilter("ignore")

    tests_dir = args.tests or os.path.join(os.path.dirname(os.__file__), "test")
    generated = generated_cases(args.stdlib, args.count, random.Random(args.seed))
    own = interpreter_cases(tests_dir) if os.path.isdir(tests_dir) else []

    cases_dir = os.path.join(args.out, "cases")
    os.makedirs(cases_dir, exist_ok=True)
    for old in os.listdir(cases_dir):
        os.remove(os.path.join(cases_dir, old))
    paths = []
    with open(os.path.join(args.out, "origins.jsonl"), "w") as origins:
        for prefix, family in (("g", generated), ("c", own)):
            for i, (data, origin) in enumerate(family):
                path = os.path.join(cases_dir, f"{prefix}{i:05d}.py")
                with open(path, "wb") as f:
                    f.write(data)
                paths.append(path)
                origin["path"] = path
                origin["sha1"] = hashlib.sha1(data).hexdigest()[:12]
                origins.write(json.dumps(origin) + "\n")
    with open(os.path.join(args.out, "list.txt"), "w") as f:
        f.write("".join(p + "\n" for p in paths))
    print(f"{len(generated)} generated and {len(own)} interpreter cases in {args.out}")


if __name__ == "__main__":
    main()
