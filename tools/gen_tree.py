"""Generates the per-field code of the syntax tree from its description,
src/parser/ast/tree.def:

  src/parser/ast/tree_kinds.inc    the X-macro lists of the kinds of each family
                                   and of the values of the operator types
  src/parser/ast/tree_nodes.inc    the record structs and the node structs, each
                                   with the Fields it is built from, and the
                                   arena_owns_memory of those that need one
  src/parser/ast/tree_fields.hpp   visit_fields and compare_fields for each struct

Run from anywhere with any Python 3:
    python3 tools/gen_tree.py               writes into src/parser/ast
    python3 tools/gen_tree.py --out DIR     writes into DIR (the check of the
                                            committed output compares DIR with it)
The output depends on the description alone.
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEF = os.path.join(ROOT, "src", "parser", "ast", "tree.def")
OUT = os.path.join(ROOT, "src", "parser", "ast")

FAMILIES = ["Stmt", "Expr", "Pattern", "TypeParam"]
FAMILY_MACROS = {"Stmt": "QM_STMT_KINDS", "Expr": "QM_EXPR_KINDS",
                 "Pattern": "QM_PATTERN_KINDS", "TypeParam": "QM_TYPE_PARAM_KINDS"}

# Field type: (C++ type of the member; the visitor member that receives the
# field; whether building a node moves the value in, for the values that may
# hold memory outside the arena, rather than copying it).
TYPES = {
    "expr": ("Expr*", "expr", False),
    "expr?": ("Expr*", "opt_expr", False),
    "expr*": ("NodeList<Expr*>", "exprs", False),
    "expr?*": ("NodeList<Expr*>", "opt_exprs", False),
    "stmt*": ("NodeList<Stmt*>", "stmts", False),
    "pattern": ("Pattern*", "pattern", False),
    "pattern?": ("Pattern*", "opt_pattern", False),
    "pattern*": ("NodeList<Pattern*>", "patterns", False),
    "type_param*": ("NodeList<TypeParam*>", "type_params", False),
    "keyword*": ("NodeList<Keyword*>", "keywords", False),
    "arg?": ("Arg*", "opt_arg", False),
    "arg*": ("NodeList<Arg*>", "args", False),
    "arguments": ("Arguments*", "arguments", False),
    "comprehension*": ("NodeList<Comprehension*>", "comprehensions", False),
    "withitem*": ("NodeList<WithItem*>", "with_items", False),
    "excepthandler*": ("NodeList<ExceptHandler*>", "handlers", False),
    "match_case*": ("NodeList<MatchCase*>", "cases", False),
    "alias*": ("NodeList<Alias*>", "aliases", False),
    "ident": ("SmallStr", "ident", True),
    "ident?": ("std::optional<SmallStr>", "opt_ident", True),
    "ident*": ("NodeList<SmallStr>", "idents", False),
    "text?": ("OptText", "opt_text", False),
    "constant": ("ConstantValue", "constant", True),
    "int": ("std::int64_t", "integer", False),
    "conversion": ("std::int32_t", "integer", False),
    "bool": ("bool", "integer", False),
    "boolop": ("BoolOperator", "op", False),
    "operator": ("BinaryOperator", "op", False),
    "unaryop": ("UnaryOperator", "op", False),
    "cmpop*": ("NodeList<CmpOperator>", "ops", False),
    "expr_context": ("ExprContext", "context", False),
    "u_prefix": ("bool", "u_prefix", False),
    "position": ("Loc", "position", False),
}

# The types whose values may hold memory outside the arena: a node or record
# with a field of one of them says, through arena_owns_memory, whether its
# destructor has to run when the arena is released.
OWNING_TYPES = ("ident", "ident?", "constant")

# The enumerations: a field type of tree.def, the macro listing its values.
ENUMS = {"boolop": "QM_BOOLOP_VALUES", "operator": "QM_OPERATOR_VALUES",
         "unaryop": "QM_UNARYOP_VALUES", "cmpop": "QM_CMPOP_VALUES",
         "expr_context": "QM_EXPR_CONTEXT_VALUES"}

HEADER_MEMBERS = {"expr_context": ("Expr", "ctx")}

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*$")


class Field:
    def __init__(self, name, type_, member, compared, comment):
        self.name, self.type, self.member, self.compared, self.comment = name, type_, member, compared, comment


class Block:
    def __init__(self, family, struct, ast_name, kind):
        # family: one of FAMILIES, or None for a record
        self.family, self.struct, self.ast_name, self.kind = family, struct, ast_name, kind
        self.fields = []


class Enum:
    def __init__(self, type_):
        self.type = type_
        self.values = []


def fail(path, number, message):
    sys.exit(f"{path}:{number}: {message}")


def read(path):
    """The blocks of nodes and records, and the enumerations by field type."""
    blocks, enums = [], {}
    current = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, raw in enumerate(lines, 1):
        text, _, comment = raw.partition("#")
        comment = comment.strip()
        if not text.strip():
            continue
        words = text.split()
        if not raw[0].isspace():
            if words[0] == "enum":
                if len(words) != 2 or words[1] not in ENUMS:
                    fail(path, number, "expected: enum TYPE, one of " + " ".join(ENUMS))
                if words[1] in enums:
                    fail(path, number, f"enum {words[1]} described twice")
                current = enums[words[1]] = Enum(words[1])
                continue
            if words[0] == "record":
                if len(words) != 3:
                    fail(path, number, "expected: record STRUCT AST_NAME")
                blocks.append(Block(None, words[1], words[2], None))
            elif words[0] in FAMILIES:
                if len(words) == 2:
                    blocks.append(Block(words[0], words[1], words[1], words[1]))
                elif len(words) == 4 and words[2] == "as":
                    blocks.append(Block(words[0], words[3], words[1], words[1]))
                else:
                    fail(path, number, "expected: FAMILY KIND [as STRUCT]")
            else:
                fail(path, number, f"unknown block {words[0]!r}")
            for w in words[1:]:
                if w != "as" and not IDENT.match(w):
                    fail(path, number, f"bad name {w!r}")
            current = blocks[-1]
            continue
        if current is None:
            fail(path, number, "field outside a block")
        if isinstance(current, Enum):
            for w in words:
                if not IDENT.match(w) or w in current.values:
                    fail(path, number, f"bad or repeated value {w!r}")
                current.values.append(w)
            continue
        block = current
        name, type_ = words[0], words[1] if len(words) > 1 else None
        if type_ not in TYPES:
            fail(path, number, f"unknown type {type_!r}")
        if not IDENT.match(name):
            fail(path, number, f"bad field name {name!r}")
        member, compared = name, True
        for mark in words[2:]:
            if mark.startswith("member=") and IDENT.match(mark[7:]):
                member = mark[7:]
            elif mark == "uncompared":
                compared = False
            else:
                fail(path, number, f"unknown mark {mark!r}")
        if type_ in HEADER_MEMBERS:
            family, header_member = HEADER_MEMBERS[type_]
            if block.family != family:
                fail(path, number, f"{type_} belongs to the {family} header")
            member = header_member
        if any(f.name == name for f in block.fields):
            fail(path, number, f"field {name!r} twice")
        block.fields.append(Field(name, type_, member, compared, comment))
    structs = [b.struct for b in blocks]
    for s in structs:
        if structs.count(s) != 1:
            sys.exit(f"{path}: struct {s} described twice")
    for type_ in ENUMS:
        if type_ not in enums or not enums[type_].values:
            sys.exit(f"{path}: the values of enum {type_} are not described")
    return blocks, enums


BANNER = "// Generated by tools/gen_tree.py from src/parser/ast/tree.def: do not edit.\n"


def macro(head, entries):
    """A #define of an X-macro list, one entry a line, the backslashes aligned."""
    lines = [head] + ["  " + e for e in entries]
    width = max(len(line) for line in lines)
    return "".join((line if i == len(lines) - 1 else line.ljust(width) + " \\") + "\n"
                   for i, line in enumerate(lines))


def kinds_inc(blocks, enums):
    out = [BANNER,
           "// X-macro lists of the kinds in ast order; each entry is (enumerator, struct in\n",
           "// namespace ast, class name as written by ast.dump).\n"]
    for family in FAMILIES:
        entries = [f'X({b.kind}, {b.struct}, "{b.ast_name}")' for b in blocks if b.family == family]
        out.append("\n")
        out.append(macro(f"#define {FAMILY_MACROS[family]}(X)", entries))
    out.append("\n// X-macro lists of the values of the operators and of the expression context in\n"
               "// ast order; each entry is (enumerator, class name as written by ast.dump).\n")
    for type_, name in ENUMS.items():
        out.append("\n")
        out.append(macro(f"#define {name}(X)", [f'X({v}, "{v}")' for v in enums[type_].values]))
    return "".join(out)


def member_lines(block):
    out = []
    for f in block.fields:
        if f.type in HEADER_MEMBERS:
            continue
        line = f"  {TYPES[f.type][0]} {f.member};"
        if f.comment:
            line += "  // " + f.comment
        out.append(line + "\n")
    return out


def fields_struct(block):
    """The Fields struct of a block: a reference to the value of every field, so
    that a node is built with every field named, in order, and none left out."""
    if not block.fields:
        return ["  struct Fields {};\n"]
    out = ["  struct Fields {\n"]
    for f in block.fields:
        cpp, _, moved = TYPES[f.type]
        out.append(f"    {cpp}&& {f.member};\n" if moved else f"    {cpp} const& {f.member};\n")
    out.append("  };\n")
    return out


def member_inits(block):
    out = []
    for f in block.fields:
        if f.type in HEADER_MEMBERS:
            continue
        value = f"std::move(f.{f.member})" if TYPES[f.type][2] else f"f.{f.member}"
        out.append(f"{f.member}({value})")
    return out


def constructor(block):
    """The constructor from the Fields (after the position, for a node)."""
    param = "Fields&& f" if block.fields else "Fields&&"
    if block.family is None:
        head = f"  explicit {block.struct}({param})"
        inits = member_inits(block)
    else:
        if block.family == "Expr":
            ctx = next((f"f.{f.member}" for f in block.fields if f.type == "expr_context"), "ExprContext::Load")
            header = f"Expr{{{{}}, KIND, {ctx}, loc}}"
        else:
            header = f"{block.family}{{{{}}, KIND, loc}}"
        head = f"  {block.struct}(const Loc& loc, {param})"
        inits = [header] + member_inits(block)
    if not inits:
        return [head + " {}\n"]
    out = [head + "\n"]
    for i, init in enumerate(inits):
        out.append(("      : " if i == 0 else "        ") + init + ("," if i + 1 < len(inits) else " {}") + "\n")
    return out


def owns_memory(block):
    """The arena_owns_memory overload of a block with fields that may hold memory."""
    owning = [f for f in block.fields if f.type in OWNING_TYPES]
    if not owning:
        return []
    test = " || ".join(f"field_owns_memory(n.{f.member})" for f in owning)
    return [f"inline bool arena_owns_memory(const {block.struct}& n) {{ return {test}; }}\n"]


def struct_lines(block):
    if block.family is None:
        out = [f"\nstruct {block.struct} {{\n",
               f'  static constexpr std::string_view AST_NAME = "{block.ast_name}";\n']
    else:
        out = [f"\nstruct {block.struct} final : {block.family} {{\n",
               f"  static constexpr {block.family}Kind KIND = {block.family}Kind::{block.kind};\n"]
    out.extend(member_lines(block))
    out.append("\n")
    out.extend(fields_struct(block))
    out.extend(constructor(block))
    out.append("};\n")
    out.extend(owns_memory(block))
    return out


def nodes_inc(blocks):
    out = [BANNER,
           "// The records and the node structs, fields in ast order. Included by\n",
           "// node.hpp after the family headers and field_owns_memory.\n",
           "//\n",
           "// Each is built from its Fields, every field named in order (a field left out\n",
           "// or out of order does not compile):\n",
           "//   arena.make<Keyword>({.loc = loc, .arg = std::nullopt, .value = v})\n",
           "//   arena.node<ast::BinOp>(loc, {.left = a, .op = BinaryOperator::Add, .right = b})\n",
           "// The position of a node goes to its family header, and so does the ctx of\n",
           "// an expression. A struct with a field that may hold memory outside the\n",
           "// arena (an identifier, a constant) has an arena_owns_memory overload, which\n",
           "// tells the arena whether its destructor has to run on release.\n"]
    out.append("\n// Records. Build them with Arena::make.\n")
    for b in blocks:
        if b.family is None:
            out.extend(struct_lines(b))
    out.append("\nnamespace ast {\n")
    titles = {"Stmt": "Statements", "Expr": "Expressions", "Pattern": "Match patterns",
              "TypeParam": "Type parameters"}
    for family in FAMILIES:
        out.append(f"\n// {titles[family]}. Build them with Arena::node.\n")
        for b in blocks:
            if b.family == family:
                out.extend(struct_lines(b))
    out.append("\n}  // namespace ast\n")
    return "".join(out)


def qualified(b):
    return b.struct if b.family is None else "ast::" + b.struct


def fields_hpp(blocks):
    out = ["#pragma once\n", BANNER,
           "// The fields of every node and record, handed one by one to a visitor.\n",
           "//\n",
           "// visit_fields(v, node) calls, for each field in ast order,\n",
           "//   v.METHOD(\"ast name\", node.member)\n",
           "// compare_fields(v, a, b) calls, for each field not marked uncompared,\n",
           "//   v.METHOD(a.member, b.member)\n",
           "// METHOD is named after the field's type in tree.def: expr, opt_expr,\n",
           "// exprs, opt_exprs, stmts, pattern, opt_pattern, patterns, type_params,\n",
           "// keywords, opt_arg, args, arguments, comprehensions, with_items, handlers,\n",
           "// cases, aliases, ident, opt_ident, idents, opt_text, constant, integer\n",
           "// (int, conversion and bool), op, ops, context, u_prefix, position. A\n",
           "// visitor needs the members of the types it meets; a new type of field is\n",
           "// a compile error in every visitor until it says what to do with it.\n",
           "\n",
           "#include \"parser/ast/node.hpp\"\n",
           "\n",
           "namespace qm {\n"]
    for b in blocks:
        t = qualified(b)
        out.append("\n")
        if not b.fields:
            out.append(f"template <class V>\nvoid visit_fields(V&, const {t}&) {{}}\n")
        else:
            out.append(f"template <class V>\nvoid visit_fields(V& v, const {t}& n) {{\n")
            for f in b.fields:
                out.append(f'  v.{TYPES[f.type][1]}("{f.name}", n.{f.member});\n')
            out.append("}\n")
        compared = [f for f in b.fields if f.compared]
        if not compared:
            out.append(f"template <class V>\nvoid compare_fields(V&, const {t}&, const {t}&) {{}}\n")
        else:
            out.append(f"template <class V>\nvoid compare_fields(V& v, const {t}& a, const {t}& b) {{\n")
            for f in compared:
                out.append(f"  v.{TYPES[f.type][1]}(a.{f.member}, b.{f.member});\n")
            out.append("}\n")
    out.append("\n}  // namespace qm\n")
    return "".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=OUT, help="folder to write into")
    args = parser.parse_args()
    blocks, enums = read(DEF)
    outputs = {"tree_kinds.inc": kinds_inc(blocks, enums), "tree_nodes.inc": nodes_inc(blocks),
               "tree_fields.hpp": fields_hpp(blocks)}
    os.makedirs(args.out, exist_ok=True)
    for name, text in outputs.items():
        with open(os.path.join(args.out, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()
