"""Compares the lint road (lint_dump) with a peer linter (Debian's flake8 or
pycodestyle, on the system Python) over a set of files, finding by finding on
(path, line, column, code, and the name the message is about for the scope
codes), per code and per code family.

    python3 tools/lint_peers/compare.py [--families F,E4,E7] [--peer flake8|pycodestyle]
        [--gate CODES|all|none] [--show N] [--jobs N] [--minor 12|13|14] [--list FILE] [--build DIR]
        [--allowed FILE] [--classes] [--ours-output FILE] [--peer-output FILE] [PATH...]

PATH is a file or a folder (searched for *.py). Only the codes that the lint
road can produce are compared, within the families asked for. Files that the
peer cannot parse (E999, E902: syntax newer than its Python, unreadable) and
files that the road refuses (no result, or QX002) are left out and counted.
The allowed-differences table (allowed.txt beside this script) says which
disagreements are expected, each entry one class of them pinned to the finding
itself, and how the peer's columns are read; --classes lists what each entry
accepted. --minor is the version the road reads the files as. Exit status 1
when a gated code (default: every compared code) has a disagreement that the
table does not allow; 2 on a usage or tool error.

--ours-output and --peer-output read saved outputs instead of running the
tools (lint_dump's JSON lines; the peer's "path:line:col:code:text" lines).
"""
import argparse
import ast
import builtins
import collections
import functools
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


# The codes whose messages name what they are about (a name, an import, a
# star import): their findings are told apart by that name as well.
NAMED_CODES = ("F40", "F81", "F82", "F84")
OURS_NAME = re.compile(r"`([^`]*)`")
PEER_NAME = re.compile(r"'([^']*)'")


def finding_name(code, message, side):
    """The name a scope finding's message is about, alike for both sides: no
    leading dots of a relative import, no "as" part of an aliased one."""
    if not code.startswith(NAMED_CODES):
        return None
    m = (OURS_NAME if side == "ours" else PEER_NAME).search(message)
    if not m:
        return None
    return m.group(1).split(" as ")[0].lstrip(".")


def group_span(source, name):
    """The span of the text of group `name` (its contents, between "(?P<name>"
    and the matching ")") in a pattern's source."""
    start = source.index(f"(?P<{name}>") + len(f"(?P<{name}>")
    depth, i = 1, start
    while depth:
        c = source[i]
        if c == "\\":
            i += 2
            continue
        if c == "[":
            i = source.index("]", i + 2 if source[i + 1] == "^" else i + 1)
        elif c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        i += 1
    return start, i - 1


@functools.lru_cache(maxsize=None)
def specialized(source, pins):
    """The pattern with its pinned groups fixed: a column pin puts a
    look-behind of exactly that many characters before the group, a name pin
    replaces the group's contents with the name (or, for a dotted name, its
    last part)."""
    for group, value in sorted(pins, key=lambda p: -group_span(source, p[0])[0]):
        start, end = group_span(source, group)
        if group == "name":
            last = value.rsplit(".", 1)[-1]
            source = (source[:start] + f"(?=(?:{re.escape(value)}|{re.escape(last)})(?!\\w))(?:" +
                      source[start:end] + ")" + source[end:])
        else:
            opening = start - len(f"(?P<{group}>")
            source = source[:opening] + f"(?<=^.{{{value - 1}}})" + source[opening:]
    return re.compile(source)


def named_match(pattern, text, name):
    """Whether the specialized pattern matches, its group 'name' (if any)
    holding exactly the name or its last dotted part."""
    m = pattern.search(text)
    if m is None or "name" not in pattern.groupindex or m.group("name") is None:
        return m is not None
    return m.group("name") in (name, name.rsplit(".", 1)[-1])


def specialized_pair(pattern, ours, peer, lines_only):
    """A one-line move's pattern with its groups 'ours' and 'peer' at the two
    findings' columns and its name, if any, theirs."""
    pins = {} if lines_only else {"ours": ours[1], "peer": peer[1]}
    if "name" in pattern.groupindex and ours[3] is not None:
        pins["name"] = ours[3]
    return specialized(pattern.pattern, tuple(sorted(pins.items())))


class Source:
    """One compared file, for the checks that look beyond the finding's line."""

    def __init__(self, path, lines):
        self.path, self.lines = path, lines
        self._branches = None

    @functools.cached_property
    def text(self):
        return "\n".join(self.lines)

    def has(self, pattern, name):
        """Whether some line matches the pattern with {name} standing for the
        name as a whole word."""
        name = name.rsplit(".", 1)[-1]
        return re.search(pattern.replace("{name}", r"\b" + re.escape(name) + r"\b"), self.text, re.M) is not None

    def import_binding(self, finding):
        """The name an import finding's statement binds for its imported name:
        the "as" name written after it on the finding's line, or the name's last
        dotted part."""
        name = finding[3].rsplit(".", 1)[-1]
        line = self.lines[finding[0] - 1] if 0 < finding[0] <= len(self.lines) else ""
        m = re.search(r"\b" + re.escape(name) + r"\s+as\s+(\w+)", line)
        return m.group(1) if m else name

    def branch_path(self, line):
        """The alternatives of if, try and match statements that hold the
        line: (statement's line, branch index) from the outermost. None when
        the file does not parse."""
        if self._branches is None:
            self._branches = {}
            try:
                tree = ast.parse(self.text)
            except (SyntaxError, ValueError):
                return None
            self._walk(tree.body, ())
        if not self._branches and self.text.strip():
            return None
        return self._branches.get(line, ())

    def _walk(self, body, path):
        for node in body:
            for n in range(node.lineno, (node.end_lineno or node.lineno) + 1):
                self._branches.setdefault(n, path)
            here = (node.lineno,)
            if isinstance(node, ast.If):
                self._block(node.body, path + (here + (0,),))
                self._block(node.orelse, path + (here + (1,),))
            elif isinstance(node, (ast.Try, getattr(ast, "TryStar", ast.Try))):
                self._block(node.body + node.orelse, path + (here + (0,),))
                for k, h in enumerate(node.handlers, 1):
                    self._block(h.body, path + (here + (k,),))
                self._block(node.finalbody, path)
            elif isinstance(node, ast.Match):
                for k, case in enumerate(node.cases):
                    self._block(case.body, path + (here + (k,),))
            else:
                for field in ("body", "orelse", "finalbody"):
                    inner = getattr(node, field, None)
                    if isinstance(inner, list) and inner and isinstance(inner[0], ast.stmt):
                        self._block(inner, path)

    @functools.cached_property
    def tree(self):
        try:
            return ast.parse(self.text)
        except (SyntaxError, ValueError):
            return None

    def own_nodes_around(self, line):
        """The nodes of the scopes (the module, and the functions) that hold
        the line, each scope's own nodes only (not those of the functions and
        classes nested in it)."""
        scopes, work = [], [self.tree] if self.tree else []
        while work:
            scope = work.pop()
            scopes.append(scope)
            for n in ast.walk(scope):
                if n is not scope and isinstance(n, (ast.FunctionDef, ast.AsyncFunctionDef, ast.Lambda)) and \
                        n.lineno <= line <= (n.end_lineno or n.lineno):
                    work.append(n)
                    break
        for scope in scopes:
            todo = list(ast.iter_child_nodes(scope))
            while todo:
                n = todo.pop()
                yield n
                if not isinstance(n, (ast.FunctionDef, ast.AsyncFunctionDef, ast.Lambda, ast.ClassDef)):
                    todo.extend(ast.iter_child_nodes(n))

    def function_around(self, line):
        """The innermost function that holds the line (the module when none)."""
        inner = self.tree or ast.Module(body=[], type_ignores=[])
        for n in ast.walk(inner):
            if isinstance(n, (ast.FunctionDef, ast.AsyncFunctionDef)) and n.lineno <= line <= n.end_lineno and \
                    (not isinstance(inner, ast.FunctionDef) or n.lineno >= inner.lineno):
                inner = n
        return inner

    def declared_global_inside(self, name):
        """Whether a def or class of the file declares the name global."""
        work = [(n, False) for n in (self.tree.body if self.tree else [])]
        while work:
            node, inside = work.pop()
            if inside and isinstance(node, ast.Global) and name in node.names:
                return True
            inner = inside or isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef))
            work.extend((n, inner) for n in ast.iter_child_nodes(node))
        return False

    def in_type_checking_block(self, line):
        """Whether the line lies in the body of an if whose test is the name
        TYPE_CHECKING or an attribute of that name."""
        for n in ast.walk(self.tree or ast.Module(body=[], type_ignores=[])):
            if isinstance(n, ast.If) and n.body and n.body[0].lineno <= line <= (n.body[-1].end_lineno or 0) and (
                    isinstance(n.test, ast.Name) and n.test.id == "TYPE_CHECKING" or
                    isinstance(n.test, ast.Attribute) and n.test.attr == "TYPE_CHECKING"):
                return True
        return False

    def class_namespace_has(self, line, name):
        """Whether the innermost def or class around the line is a class whose
        namespace holds the name before its body runs: __module__ and
        __qualname__, __doc__ with a docstring, __annotations__ when the body
        (its blocks included, not its defs and classes) annotates."""
        scopes = [n for n in ast.walk(self.tree or ast.Module(body=[], type_ignores=[]))
                  if isinstance(n, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)) and
                  n.lineno <= line <= (n.end_lineno or n.lineno)]
        inner = max(scopes, key=lambda n: n.lineno, default=None)
        if not isinstance(inner, ast.ClassDef):
            return False
        if name == "__doc__":
            return ast.get_docstring(inner, clean=False) is not None
        if name == "__annotations__":
            work = list(inner.body)
            while work:
                n = work.pop()
                if isinstance(n, ast.AnnAssign):
                    return True
                if isinstance(n, ast.stmt) and not isinstance(n, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
                    work.extend(c for c in ast.iter_child_nodes(n) if isinstance(c, (ast.stmt, ast.excepthandler,
                                                                                     getattr(ast, "match_case", ast.stmt))))
            return False
        return name in ("__module__", "__qualname__")

    def in_module_code(self, line):
        """Whether the line lies in no def or class."""
        return not any(isinstance(n, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)) and
                       n.lineno <= line <= (n.end_lineno or n.lineno)
                       for n in ast.walk(self.tree or ast.Module(body=[], type_ignores=[])))

    def deleted_in_block_before(self, line, name):
        """Whether a del before the line, inside an if, try, match or loop
        block, deletes the name."""
        blocks = (ast.If, ast.For, ast.AsyncFor, ast.While, ast.Try, getattr(ast, "TryStar", ast.Try), ast.Match)
        work = [(n, False) for n in (self.tree.body if self.tree else [])]
        while work:
            node, inside = work.pop()
            if inside and isinstance(node, ast.Delete) and node.lineno < line and any(
                    isinstance(t, ast.Name) and t.id == name for target in node.targets for t in ast.walk(target)):
                return True
            inner = inside or isinstance(node, blocks)
            work.extend((n, inner) for n in ast.iter_child_nodes(node))
        return False

    def deleted_earlier_in_its_block(self, line, name):
        """Whether a del of the name stands directly in a statement list of an
        if, try, match or loop block, and a later statement of that list holds
        the line."""
        for node in ast.walk(self.tree) if self.tree else ():
            lists = [getattr(node, field, None) for field in ("body", "orelse")] if isinstance(
                node, (ast.If, ast.For, ast.AsyncFor, ast.While, ast.Try, getattr(ast, "TryStar", ast.Try))) else []
            if isinstance(node, ast.ExceptHandler):
                lists.append(node.body)
            if isinstance(node, ast.match_case):
                lists.append(node.body)
            for statements in filter(None, lists):
                for i, s in enumerate(statements):
                    if isinstance(s, ast.Delete) and any(isinstance(t, ast.Name) and t.id == name
                                                         for target in s.targets for t in ast.walk(target)) and any(
                            later.lineno <= line <= later.end_lineno for later in statements[i + 1:]):
                        return True
        return False

    def file_noqa_peer_ignores(self, code):
        """Whether a comment of the file is a file-level suppression comment
        that covers the code on the road ("# flake8: noqa" or "# ruff: noqa",
        with or without codes, anywhere) and that flake8 does not take as one
        (its own form alone on its line)."""
        for text in self.lines:
            m = re.search(r"#\s*(flake8|ruff)\s*:\s*noqa\b(?::\s*(?P<codes>[A-Za-z0-9]+(?:[\s,]+[A-Za-z0-9]+)*))?",
                          text, re.I)
            if not m or re.match(r"\s*# flake8[:=]\s*noqa", text, re.I):
                continue
            codes = m.group("codes")
            if not codes or any(code.startswith(c.upper()) for c in re.split(r"[\s,]+", codes)):
                return True
        return False

    def last_binding_is_handler(self, line, name):
        """Whether the nearest line before `line` that binds the name (a
        deletion aside) is an except handler's."""
        word = r"\b" + re.escape(name) + r"\b"
        binds = re.compile(r"^\s*((from\b.*)?import\b.*|.*\bas\s+)" + word + r"|" + word + r"\s*(=[^=]|:)")
        for text in reversed(self.lines[:max(line - 1, 0)]):
            if binds.search(text):
                return re.search(r"\bexcept\b.*\bas\s+" + word + r"\s*:", text) is not None
        return False

    def reraising_handler(self, line):
        """Whether a bare except starting on the line holds a bare raise among
        its own statements (not inside a nested def or class)."""
        for node in ast.walk(self.tree) if self.tree else ():
            if isinstance(node, ast.ExceptHandler) and node.type is None and node.lineno == line:
                work = list(node.body)
                while work:
                    n = work.pop()
                    if isinstance(n, ast.Raise) and n.exc is None:
                        return True
                    if not isinstance(n, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef, ast.Lambda)):
                        work.extend(ast.iter_child_nodes(n))
        return False

    def key_repeated_after(self, line, column):
        """Whether the dictionary key written at (line, column) is written as
        a key again further on."""
        text = self.lines[line - 1][column - 1:] if 0 < line <= len(self.lines) else ""
        key = text.split(":", 1)[0].strip()
        if not key:
            return False
        rest = "\n".join([text[len(key):]] + self.lines[line:])

        def value(k):
            try:
                return ("constant", ast.literal_eval(k))
            except (ValueError, SyntaxError, TypeError, MemoryError, RecursionError):
                return ("text", k)
        want = value(key)
        return any(value(m.group(2).strip()) == want
                   for m in re.finditer(r"(^|[{,])[ \t]*(\([^()]*\)|[^\s{,:#(][^:{,\n#]*?)[ \t]*:", rest, re.M))

    def _block(self, body, path):
        for node in body:
            for n in range(node.lineno, (node.end_lineno or node.lineno) + 1):
                self._branches[n] = path
        self._walk(body, path)


def earlier_line(finding):
    """The line of the earlier binding that a redefinition names."""
    m = re.search(r"from line (\d+)", finding[4])
    return int(m.group(1)) if m else 0


# The classes whose differences depend on more of the file than the finding's
# line; the entry's pattern pins the finding, the check here the context.
CONTEXT_CHECKS = {
    # __all__.extend(...) and __all__.append(...) name the import.
    "all-extend-append": lambda src, f: src.has(r"__all__\.(extend|append)\([^)]*['\"]{name}['\"]", f[3]),
    # A def or class declares the name global (a module's own global
    # statement declares nothing).
    "global-declaration": lambda src, f: src.declared_global_inside(f[3]),
    # The function around the finding, or one nested in it, declares the name
    # nonlocal.
    "nonlocal-declaration": lambda src, f: any(
        isinstance(n, ast.Nonlocal) and f[3] in n.names for n in ast.walk(src.function_around(f[0]))),
    # The file deletes the name.
    "del-marks-used": lambda src, f: src.has(r"^\s*del\b[^#\n]*{name}", f[3]),
    # The del stands directly in a class body whose namespace holds the name
    # before the body runs.
    "del-of-class-attribute": lambda src, f: src.class_namespace_has(f[0], f[3]),
    # A del inside an if, try, match or loop block, before the finding, deletes
    # the name.
    "del-in-block": lambda src, f: src.deleted_in_block_before(f[0], f[3]),
    # The del stands in the module's own code (in no def or class), of a
    # builtin (the road's side) or of a module attribute pyflakes does not know
    # (the peer's side).
    "del-at-module-level": lambda src, f: src.in_module_code(f[0]) and (
        f[3] in dir(builtins) or f[3] == "WindowsError" or f[3] in ("__cached__", "__path__")),
    # A type comment of the file names the import (by its "as" name if it has one).
    "type-comment-use": lambda src, f: src.has(r"#\s*type:[^\n]*{name}", src.import_binding(f)),
    # A scope around the read has an except handler of the name, and the
    # nearest line before the read that binds or deletes the name is an except
    # handler's.
    "handler-name-unbound": lambda src, f: src.last_binding_is_handler(f[0], f[3]) and any(
        isinstance(n, ast.ExceptHandler) and n.name == f[3] for n in src.own_nodes_around(f[0])),
    # A := inside a comprehension of the function that holds the read binds
    # the name.
    "walrus-target-local": lambda src, f: any(
        isinstance(c, (ast.ListComp, ast.SetComp, ast.DictComp, ast.GeneratorExp)) and any(
            isinstance(w, ast.NamedExpr) and isinstance(w.target, ast.Name) and w.target.id == f[3]
            for w in ast.walk(c)) for c in ast.walk(src.function_around(f[0]))),
    # The name is bound only as a target of a comprehension.
    "comprehension-target": lambda src, f: src.has(r"[\[({][^#\n]*\bfor\s+{name}\s+in\b", f[3]),
    # A del of the name earlier in the block that holds the finding.
    "del-in-block-read": lambda src, f: src.deleted_earlier_in_its_block(f[0], f[3]),
    # A module-level del of the name, and a function that declares it global.
    "module-del-with-global": lambda src, f: src.has(r"^del\b[^#\n]*{name}", f[3]) and
    src.has(r"^\s*global\b[^#\n]*{name}", f[3]),
    # The redefined binding is an assignment.
    "replaces-assignment": lambda src, f: 0 < earlier_line(f) <= len(src.lines) and re.search(
        r"\b" + re.escape(f[3]) + r"\s*(=|:[^=])", src.lines[earlier_line(f) - 1]) is not None,
    # The later binding lies inside an alternative of an if, try or match that
    # does not hold the earlier one.
    "other-branch": lambda src, f: src.branch_path(f[0]) is not None and
    src.branch_path(earlier_line(f))[:len(src.branch_path(f[0]))] != src.branch_path(f[0]),
    # The earlier binding lies in the body of an "if TYPE_CHECKING:".
    "type-checking-import": lambda src, f: src.in_type_checking_block(earlier_line(f)),
    # No import of the file binds Literal from typing or typing_extensions (a
    # vendored copy included).
    "literal-not-from-typing": lambda src, f: not src.has(
        r"^\s*from\s+(\S*\.)?typing(_extensions)?\s+import\b[^#\n]*\bLiteral\b", "Literal"),
    # A file-level suppression comment that flake8 does not honour (the other
    # form, or not alone on its line) covers the finding's code.
    "file-noqa-other-form": lambda src, f: src.file_noqa_peer_ignores(f[2]),
    # The name read is the alias of an import of the module the finding names.
    "aliased-module-read": lambda src, f: src.has(r"\bimport\s+{name}\s+as\s+\w+", f[3]),
    # The imported name's own line holds a suppression comment.
    "noqa-on-the-names-line": lambda src, f: src.has(r"^\s*{name}\b.*#\s*noqa", f[3]),
    # The file is a package's __init__.py.
    "init-file-exports": lambda src, f: os.path.basename(src.path) == "__init__.py",
    # The statement stands in the body of a loop.
    "import-or-def-in-loop": lambda src, f: any(
        isinstance(n, (ast.For, ast.AsyncFor, ast.While)) and any(
            s.lineno == f[0] for s in n.body + n.orelse) for n in ast.walk(src.tree or ast.Module(body=[]))),
    # The handler is a bare except whose own statements hold a bare raise.
    "bare-except-reraises": lambda src, f: src.reraising_handler(f[0]),
    # The key at the finding comes again later in the file.
    "first-of-repeated-keys": lambda src, f: src.key_repeated_after(f[0], f[1]),
}


class Entry:
    """One allowed class of difference, with the patterns that pin it.

    allow CODE SIDE CLASS REGEX: a finding of CODE that only SIDE makes, on a
    line where REGEX matches with its group "at" starting at the finding's
    column and its group "name" (when it has one) naming what the finding
    names.

    moved CODE CLASS REGEX [~~ PEER_REGEX]: one finding that only the road
    makes and one that only the peer makes, of the same code and name, both
    present: the same finding placed elsewhere. With one pattern both stand on
    one line, at its groups "ours" and "peer"; with two, the road's line
    matches the first (its group "ours", or "name") and the peer's line the
    second (its group "peer", or "name")."""

    def __init__(self, kind, code, side, klass, patterns, number):
        self.kind, self.code, self.side, self.klass, self.patterns, self.number = \
            kind, code, side, klass, patterns, number


class Table:
    """The allowed-differences table: 'allow' and 'moved' entries, each
    naming its class, and the 'byte-columns' and 'line-only' rules, each after
    a comment that gives its reason."""

    def __init__(self, path):
        self.entries = []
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
            words = line.split(None, 4)
            try:
                if words[0] == "allow" and len(words) == 5 and words[2] in ("ours", "peer"):
                    pattern = re.compile(words[4])
                    if not {"at", "name"} & set(pattern.groupindex):
                        die(f"{path}:{number}: the pattern needs a group 'at' or 'name' that pins the finding")
                    self.entries.append(Entry("allow", words[1], words[2], words[3], [pattern], number))
                elif words[0] == "moved" and len(words) >= 4:
                    rest = line.split(None, 2)[2]
                    klass, _, text = rest.partition(" ")
                    parts = [re.compile(t.strip()) for t in text.split(" ~~ ")]
                    groups = [set(p.groupindex) for p in parts]
                    if len(parts) == 1 and not {"ours", "peer"} <= groups[0]:
                        die(f"{path}:{number}: a one-line move needs the groups 'ours' and 'peer'")
                    if len(parts) == 2 and not ({"ours", "name"} & groups[0] and {"peer", "name"} & groups[1]):
                        die(f"{path}:{number}: each pattern of a move needs its side's group or 'name'")
                    if len(parts) > 2:
                        die(f"{path}:{number}: a move has one or two patterns")
                    self.entries.append(Entry("moved", words[1], None, klass, parts, number))
                elif words[0] == "byte-columns" and len(words) == 2:
                    self.byte_columns.append(words[1])
                elif words[0] == "line-only" and len(words) == 2:
                    self.line_only.append(words[1])
                else:
                    die(f"{path}:{number}: not an entry: {line}")
            except re.error as e:
                die(f"{path}:{number}: {e}")
        for e in self.entries:
            if self.lines_only(e.code) and "name" not in e.patterns[0].groupindex and e.kind == "allow" \
                    and e.klass not in CONTEXT_CHECKS:
                die(f"{path}:{e.number}: {e.code} is compared by line only: the pattern needs a group 'name' "
                    "or the class a check of the file")

    def in_bytes(self, code):
        return any(code.startswith(p) for p in self.byte_columns)

    def lines_only(self, code):
        return any(code.startswith(p) for p in self.line_only)

    def pinned(self, pattern, text, groups, finding):
        """Whether the pattern matches the line with each of `groups` (those
        the pattern has) starting at the finding's column (any column for a
        code compared by line only) and its group 'name', if any, naming the
        finding's name."""
        _, column, code, name = finding[:4]
        pins = {} if self.lines_only(code) else {g: column for g in groups if g in pattern.groupindex}
        if "name" in pattern.groupindex:
            if name is None:
                return False
            pins["name"] = name
        return named_match(specialized(pattern.pattern, tuple(sorted(pins.items()))), text, name)

    def pair_moves(self, ours, peer, text_of):
        """Takes the moved pairs out of the unmatched findings of one file;
        gives how many findings of each code were accepted."""
        accepted = collections.Counter()
        for e in (e for e in self.entries if e.kind == "moved"):
            for f in list(ours):
                if f[2] != e.code or f not in ours:
                    continue
                for g in peer:
                    if g[2] != e.code or g[3] != f[3]:
                        continue
                    if len(e.patterns) == 1:
                        if g[0] != f[0]:
                            continue
                        pins = specialized_pair(e.patterns[0], f, g, self.lines_only(e.code))
                        if not named_match(pins, text_of(f[0]), f[3] or ""):
                            continue
                    elif not (self.pinned(e.patterns[0], text_of(f[0]), ("ours",), f) and
                              self.pinned(e.patterns[1], text_of(g[0]), ("peer",), g)):
                        continue
                    ours.remove(f)
                    peer.remove(g)
                    self.used[e.number] += 2
                    accepted[e.code] += 2
                    break
        return accepted

    def allowed(self, side, finding, text, source):
        for e in self.entries:
            if e.kind == "allow" and e.code == finding[2] and e.side == side and \
                    self.pinned(e.patterns[0], text, ("at",), finding) and \
                    CONTEXT_CHECKS.get(e.klass, lambda *_: True)(source, finding):
                self.used[e.number] += 1
                return True
        return False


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
    ap.add_argument("--classes", action="store_true", help="list each entry's class and what it accepted")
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
        source = Source(path, lines)
        text_of = lambda n: lines[n - 1] if 0 < n <= len(lines) else ""
        # A finding: (line, column in characters, code, name). Findings are
        # matched on the line, the column (none for line-only codes), the code
        # and the name.
        mine, theirs = [], []
        for d in result:
            if d[3] in codes:
                message = d[5] if len(d) > 5 else ""
                mine.append((d[1], d[2], d[3], finding_name(d[3], message, "ours"), message))
        for line, column, code, message in peer_found:
            if code not in codes:
                continue
            if table.in_bytes(code):
                column = char_column(text_of(line), column)
            theirs.append((line, column, code, finding_name(code, message, "peer"), message))
        key = lambda f: (f[0], 0 if table.lines_only(f[2]) else f[1], f[2], f[3])
        peer_left = collections.defaultdict(list)
        for g in theirs:
            peer_left[key(g)].append(g)
        only = {"ours": [], "peer": []}
        for f in mine:
            stats[f[2]]["ours"] += 1
            if peer_left[key(f)]:
                peer_left[key(f)].pop()
                stats[f[2]]["agree"] += 1
            else:
                only["ours"].append(f)
        for g in theirs:
            stats[g[2]]["peer"] += 1
        only["peer"] = [g for left in peer_left.values() for g in left]
        for code, n in table.pair_moves(only["ours"], only["peer"], text_of).items():
            stats[code]["allowed"] += n
        for side, other in (("ours", "peer"), ("peer", "ours")):
            for f in only[side]:
                line, column, code = f[:3]
                if table.allowed(side, f, text_of(line), source):
                    stats[code]["allowed"] += 1
                    continue
                stats[code]["only " + side] += 1
                near = sorted(g[1] for g in only[other] if g[0] == line and g[2] == code)
                hint = f" ({other} at column {', '.join(map(str, near))})" if near else ""
                shown[code].append(f"  {path}:{line}:{column}: only {side}{hint}\n      {text_of(line).strip()}")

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
    if args.classes:
        print("\nclass                                   code  side   entry  accepted")
        for e in table.entries:
            print(f"{e.klass:39} {e.code:5} {e.side or 'moved':6} {e.number:5} {table.used[e.number]:9}")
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
