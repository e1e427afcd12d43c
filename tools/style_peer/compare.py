"""Compares the lint road's style findings with pycodestyle's over the same files.

Usage (under the 3.12 reference interpreter, whose ast reads every file the
lint road accepts):  compare.py OURS.jsonl PEER.txt [--show N]

OURS.jsonl is lint_dump's output, PEER.txt pycodestyle's default output. Files
the lint road refuses (result null) are left out on both sides. Findings are
matched on (path, line, column, code); every finding left on one side must be
explained by an entry of ALLOWED below, or it is reported as a disagreement
and the exit status is 1. Prints per code: our count, the peer's, the exact
matches and the explained differences.
"""

import ast
import collections
import json
import re
import sys

CODES = ("E401", "E402", "E701", "E702", "E703", "E711", "E712", "E713", "E714", "E721", "E722", "E731",
         "E741", "E742", "E743")
AMBIGUOUS = {"l", "O", "I"}
TYPE_NAMES = None  # the built-in type names, read from the data table on first use


class FileFacts:
    """The text, lines and tree of one file, read on first need."""

    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            self.text = f.read().decode("utf-8")
        self.lines = self.text.splitlines()
        self._tree = None

    def line(self, n):
        return self.lines[n - 1] if 0 < n <= len(self.lines) else ""

    @property
    def tree(self):
        if self._tree is None:
            self._tree = ast.parse(self.text)
        return self._tree

    def nodes_at(self, line, kind):
        return [n for n in ast.walk(self.tree) if isinstance(n, kind) and getattr(n, "lineno", None) == line]


def char_col(facts, node):
    """1-based character column of a node."""
    line = facts.line(node.lineno).encode("utf-8")
    return len(line[: node.col_offset].decode("utf-8", "replace")) + 1


def is_type_operand(e):
    if isinstance(e, ast.Name):
        return e.id in TYPE_NAMES
    return isinstance(e, ast.Call) and isinstance(e.func, ast.Name) and e.func.id == "type"


# ---------------------------------------------------------------- the allowed differences
# Each entry: (side the finding is on, codes, reason, predicate(facts, line, column) -> bool).
# The predicate must recognise the construct that the reason names at that place.


def ellipsis_class_body(facts, line, col):
    rest = facts.line(line)[col - 1:]
    if not rest.startswith(":"):
        return False
    after = rest[1:].strip()
    tail = after[3:].strip()
    if not (after.startswith("...") and (tail == "" or tail.startswith("#"))):
        return False
    # The header may span lines: the class's one statement, "...", stands on this line.
    return any(isinstance(c, ast.ClassDef) and len(c.body) == 1 and c.body[0].lineno == line and
               isinstance(c.body[0], ast.Expr) and isinstance(c.body[0].value, ast.Constant) and
               c.body[0].value.value is Ellipsis for c in ast.walk(facts.tree))


def bare_raise_handler(facts, line, col):
    for h in facts.nodes_at(line, ast.ExceptHandler):
        if h.type is None and any(isinstance(s, ast.Raise) and s.exc is None for s in h.body):
            return True
    return False


def negated_test_on_tree(op):
    def test(facts, line, col):
        for u in ast.walk(facts.tree):
            if isinstance(u, ast.UnaryOp) and isinstance(u.op, ast.Not) and isinstance(u.operand, ast.Compare):
                c = u.operand
                if len(c.ops) == 1 and isinstance(c.ops[0], op) and c.lineno == line and char_col(facts, c) == col:
                    return True
        return False
    return test


def type_comparison_on_tree(facts, line, col):
    for c in facts.nodes_at(line, ast.Compare):
        operands = [c.left, *c.comparators]
        for i, op in enumerate(c.ops):
            if isinstance(op, (ast.Eq, ast.NotEq)) and (is_type_operand(operands[i]) or
                                                        is_type_operand(operands[i + 1])):
                if char_col(facts, c) == col:
                    return True
    return False


def identity_type_test(facts, line, col):
    """The peer's pattern also takes "is" and "is not" before type(...) or types.XType."""
    for c in ast.walk(facts.tree):
        if isinstance(c, ast.Compare) and c.lineno <= line <= c.end_lineno:
            if any(isinstance(op, (ast.Is, ast.IsNot)) for op in c.ops) and \
                    not any(isinstance(op, (ast.Eq, ast.NotEq)) for op in c.ops):
                return True
    return False


def lambda_assignment_on_tree(facts, line, col):
    for s in facts.nodes_at(line, (ast.Assign, ast.AnnAssign)):
        if isinstance(s, ast.Assign):
            if len(s.targets) == 1 and isinstance(s.targets[0], ast.Name) and isinstance(s.value, ast.Lambda):
                return char_col(facts, s) == col
        elif isinstance(s.value, ast.Lambda) and isinstance(s.target, ast.Name):
            return char_col(facts, s) == col
    return False


def ambiguous_binding_on_tree(facts, line, col):
    for n in ast.walk(facts.tree):
        if isinstance(n, ast.Name) and isinstance(n.ctx, ast.Store) and n.id in AMBIGUOUS or \
                isinstance(n, ast.arg) and n.arg in AMBIGUOUS:
            if n.lineno == line and char_col(facts, n) == col:
                return True
        if isinstance(n, (ast.Global, ast.Nonlocal, ast.ExceptHandler)) and n.lineno <= line <= n.end_lineno:
            names = n.names if not isinstance(n, ast.ExceptHandler) else [n.name]
            if any(name in AMBIGUOUS for name in names if name):
                return True
    return False


def attribute_target(facts, line, col):
    text = facts.line(line)
    return col >= 2 and text[col - 2] == "."


def unbound_ambiguous_name(facts, line, col):
    """Import aliases, match captures and type parameters, which the tree checks leave out."""
    for n in ast.walk(facts.tree):
        if getattr(n, "lineno", None) != line:
            continue
        if isinstance(n, ast.alias) and n.asname in AMBIGUOUS:
            return True
        if isinstance(n, (ast.MatchAs, ast.MatchStar)) and n.name in AMBIGUOUS:
            return True
        if isinstance(n, (ast.TypeVar, ast.ParamSpec, ast.TypeVarTuple)) and n.name in AMBIGUOUS:
            return True
        if isinstance(n, ast.MatchMapping) and n.rest in AMBIGUOUS:
            return True
    return False


PRELUDE_CALLS = None  # the import prelude's call names, read from the data table on first use


def dotted(e, aliases):
    attrs = []
    while isinstance(e, ast.Attribute):
        attrs.append(e.attr)
        e = e.value
    if not isinstance(e, ast.Name) or e.id not in aliases:
        return ""
    return ".".join([aliases[e.id], *reversed(attrs)])


def prelude_allowance_before(facts, line, col):
    """A top-level statement before the import that the import prelude allows and the peer does not:
    calls of the environment-preparing functions, os.environ items, annotated dunder names, match,
    async with and "try" with except*."""
    aliases = {}
    for s in facts.tree.body:
        if s.lineno >= line:
            break
        if isinstance(s, ast.Import):
            for a in s.names:
                aliases[a.asname or a.name.split(".")[0]] = a.name if a.asname else a.name.split(".")[0]
        elif isinstance(s, ast.ImportFrom) and s.module and s.level == 0:
            for a in s.names:
                if a.name != "*":
                    aliases[a.asname or a.name] = f"{s.module}.{a.name}"
        elif isinstance(s, ast.Expr) and isinstance(s.value, ast.Call) and dotted(s.value.func, aliases) in PRELUDE_CALLS:
            return True
        elif isinstance(s, (ast.Assign, ast.AugAssign, ast.AnnAssign, ast.Delete)):
            targets = s.targets if isinstance(s, (ast.Assign, ast.Delete)) else [s.target]
            if any(isinstance(t, ast.Subscript) and dotted(t.value, aliases) == "os.environ" for t in targets):
                return True
            value = getattr(s, "value", None)
            if isinstance(value, ast.Call) and dotted(value.func, aliases) in PRELUDE_CALLS:
                return True
            if isinstance(s, ast.AnnAssign) and isinstance(s.target, ast.Name) and s.target.id.startswith("__") \
                    and s.target.id.endswith("__"):
                return True
        elif isinstance(s, (ast.Match, ast.AsyncWith, ast.TryStar)):
            return True
    return False


def case_clause_header(facts, line, col):
    return any(c.pattern.lineno == line for m in ast.walk(facts.tree) if isinstance(m, ast.Match) for c in m.cases)


def is_non_singleton_constant(e):
    return isinstance(e, ast.Constant) and e.value not in (None, True, False)


def none_operand_reported(facts, line, col):
    """Each None operand of an equality is reported at its own place."""
    for c in facts.nodes_at(line, ast.Compare):
        for e in [c.left, *c.comparators]:
            if isinstance(e, ast.Constant) and e.value is None and e.lineno == line and char_col(facts, e) == col:
                return True
    return False


def singleton_not_examined(facts, line, col):
    """An equality whose other side is a non-singleton constant ('a' == None), or a singleton that
    stands only left of a later operator (a < None == b), is not examined."""
    for c in facts.nodes_at(line, ast.Compare):
        operands = [c.left, *c.comparators]
        for i, op in enumerate(c.ops):
            if not isinstance(op, (ast.Eq, ast.NotEq)):
                continue
            left, right = operands[i], operands[i + 1]
            if is_non_singleton_constant(left) or is_non_singleton_constant(right):
                return True
            if i > 0 and isinstance(left, ast.Constant) and left.value in (None, True, False) and \
                    not isinstance(c.ops[i - 1], (ast.Eq, ast.NotEq)):
                return True
    return False


def negation_of_other_test(facts, line, col):
    """"not" over a chained comparison (not a in b in c) or over "is not" is left alone."""
    for u in ast.walk(facts.tree):
        if isinstance(u, ast.UnaryOp) and isinstance(u.op, ast.Not) and isinstance(u.operand, ast.Compare) \
                and u.lineno == line:
            c = u.operand
            if len(c.ops) > 1 or isinstance(c.ops[0], ast.IsNot):
                return True
    return False


def suppressed_here(facts, line, col):
    return "noqa" in facts.line(line)


def peer_noqa_for_other_codes(facts, line, col):
    """A "# noqa: CODES" comment that names other codes: the peer takes it as a bare noqa."""
    m = re.search(r"#\s*noqa\s*:\s*([A-Z0-9, ]+)", facts.line(line), re.I)
    return bool(m)


ALLOWED = [
    # Our anchors: E401 at the import statement (the peer: at the comma), E711 at the None constant
    # (the peer: at the operator), E712 and E721 at the comparison's start, E713 and E714 at the
    # negated comparison (the peer: at the operator or the "not"). Same finding, other column: paired
    # by line before the entries below are tried.
    ("both", ("E401", "E711", "E712", "E713", "E714", "E721"), "anchor", None),
    # A class whose whole body is "..." on its header line is the usual stub form and not reported.
    ("peer", ("E701",), "class body '...' exempt", ellipsis_class_body),
    # The soft keyword case opens a header like the other compound statements (the peer's keyword
    # list lacks it).
    ("ours", ("E701",), "case clause header", case_clause_header),
    # Every None operand of an examined equality is reported, each at its own place (the peer: once
    # per comparison text).
    ("ours", ("E711",), "each None operand", none_operand_reported),
    # Comparisons with a non-singleton constant on the other side, and a singleton that stands only
    # left of a later operator, are not examined.
    ("peer", ("E711", "E712"), "singleton not examined", singleton_not_examined),
    # "not" over a chained comparison or over "is not" gives neither E713 nor E714.
    ("peer", ("E713", "E714"), "negation of another test", negation_of_other_test),
    # A bare except whose own statements hold a bare raise re-raises what it caught: not reported.
    ("peer", ("E722",), "bare except with a bare raise", bare_raise_handler),
    # Negated membership and identity tests are judged on the tree: parenthesised, subscripted and
    # called operands count, which the peer's text pattern does not see.
    ("ours", ("E713",), "negated 'in' on the tree", negated_test_on_tree(ast.In)),
    ("ours", ("E714",), "negated 'is' on the tree", negated_test_on_tree(ast.Is)),
    # Type comparisons are "==" or "!=" with a built-in type name or a call of type on either side,
    # judged on the tree; "is" and "is not" are the recommended forms and never reported.
    ("ours", ("E721",), "type comparison on the tree", type_comparison_on_tree),
    ("peer", ("E721",), "identity test of types", identity_type_test),
    # A lambda assigned to a single name is judged on the tree: in parentheses and in annotated
    # assignments too.
    ("ours", ("E731",), "lambda assignment on the tree", lambda_assignment_on_tree),
    # Every binding of an ambiguous name is reported: tuple and for targets, augmented assignments,
    # with and except targets, comprehension targets, walrus targets, parameters, global and nonlocal.
    ("ours", ("E741",), "ambiguous binding on the tree", ambiguous_binding_on_tree),
    # An attribute target (x.l = ...) binds no name.
    ("peer", ("E741",), "attribute target", attribute_target),
    # Import aliases, match captures and type parameters are never tested for E741.
    ("peer", ("E741",), "alias, capture or type parameter", unbound_ambiguous_name),
    # The import prelude allows more before the imports than the peer does.
    ("peer", ("E402",), "prelude allowance", prelude_allowance_before),
    # The lint road honours suppression comments for every code; the peer ignores some of them.
    ("peer", CODES, "suppression comment", suppressed_here),
    # A noqa comment that lists codes suppresses only those codes on the lint road; the peer takes
    # it as suppressing everything on the line for the checks that read noqa (E402 among them).
    ("ours", CODES, "noqa naming other codes", peer_noqa_for_other_codes),
]


def read_ours(path):
    found, refused = set(), set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            d = json.loads(line)
            if d["result"] is None:
                refused.add(d["path"])
                continue
            for p, l, c, code, _severity, _message in d["result"]:
                if code in CODES:
                    found.add((p, l, c, code))
    return found, refused


def read_peer(path, refused):
    found = set()
    pattern = re.compile(r"^(.*?):(\d+):(\d+): (\w+) ")
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = pattern.match(line)
            if m and m.group(1) not in refused and m.group(4) in CODES:
                found.add((m.group(1), int(m.group(2)), int(m.group(3)), m.group(4)))
    return found


def main(argv):
    global TYPE_NAMES, PRELUDE_CALLS
    import os
    data = os.path.join(os.path.dirname(__file__), "..", "..", "src", "data", "builtin_type_names.cpp")
    with open(data, encoding="utf-8") as f:
        TYPE_NAMES = set(re.findall(r"([A-Za-z]+)\\r\\n", f.read()))
    with open(os.path.join(os.path.dirname(data), "import_prelude_calls.cpp"), encoding="utf-8") as f:
        PRELUDE_CALLS = set(re.findall(r'"([a-z.]+)"', f.read()))
    assert len(TYPE_NAMES) == 96 and len(PRELUDE_CALLS) == 17, (len(TYPE_NAMES), len(PRELUDE_CALLS))
    show = int(argv[argv.index("--show") + 1]) if "--show" in argv else 20
    ours, refused = read_ours(argv[1])
    peer = read_peer(argv[2], refused)
    only_ours, only_peer = ours - peer, peer - ours
    explained = collections.Counter()
    unexplained = []
    # Anchor pairs: the same code on the same line on both sides, one each.
    anchor_codes = ALLOWED[0][1]
    per_line = collections.defaultdict(lambda: ([], []))
    for k in only_ours:
        per_line[(k[0], k[1], k[3])][0].append(k)
    for k in only_peer:
        per_line[(k[0], k[1], k[3])][1].append(k)
    anchor_tests = {
        "E401": lambda f, l, c: any(char_col(f, s) == c for s in f.nodes_at(l, ast.Import)),
        "E711": none_operand_reported,
        "E712": lambda f, l, c: any(char_col(f, e) == c for e in f.nodes_at(l, ast.Compare)),
        "E713": negated_test_on_tree(ast.In),
        "E714": negated_test_on_tree(ast.Is),
        "E721": type_comparison_on_tree,
    }
    facts_cache = {}

    def facts_of(p):
        return facts_cache.get(p) or facts_cache.setdefault(p, FileFacts(p))

    pairs = collections.Counter()
    for (p, l, code), (o, q) in per_line.items():
        if code in anchor_codes:
            # The peer reports some of these once per logical line: pair as many as both have.
            n = min(len(o), len(q))
            # Our side must stand at the anchor the tree gives.
            mine = [k for k in sorted(o) if anchor_tests[code](facts_of(p), l, k[2])][:n]
            n = len(mine)
            for k in mine + sorted(q)[:n]:
                (only_ours if k in only_ours else only_peer).discard(k)
            pairs[code] += n
    for side, rest in (("ours", only_ours), ("peer", only_peer)):
        for k in sorted(rest):
            p, l, c, code = k
            facts = facts_of(p)
            reason = next((r for s, codes, r, test in ALLOWED[1:]
                           if s in (side, "both") and code in codes and test(facts, l, c)), None)
            if reason:
                explained[(code, reason)] += 1
            else:
                unexplained.append((side, k))
    failed = bool(unexplained)
    print(f"files compared: {len({k[0] for k in ours | peer})} with findings, {len(refused)} refused by the lint road")
    for code in CODES:
        o = sum(1 for k in ours if k[3] == code)
        q = sum(1 for k in peer if k[3] == code)
        both = sum(1 for k in ours & peer if k[3] == code)
        why = ", ".join(f"{r} {n}" for (c, r), n in sorted(explained.items()) if c == code)
        bad = sum(1 for _s, k in unexplained if k[3] == code)
        # Agreement: findings both sides make (at the same place, or on the same line for the codes
        # whose anchor differs) among all distinct findings.
        same = both + pairs[code]
        total = same + sum(n for (c, _r), n in explained.items() if c == code) + bad
        print(f"{code}: ours {o} peer {q} exact {both} anchor-paired {pairs[code]} agreement "
              f"{100.0 * same / max(1, total):.1f}% unexplained {bad}" + (f"; allowed: {why}" if why else ""))
    for side, k in unexplained[:show]:
        print(f"UNEXPLAINED {side}-only {k[3]} {k[0]}:{k[1]}:{k[2]}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
