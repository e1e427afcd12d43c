"""Generates the per-field code of the syntax tree from its description,
src/parser/ast/tree.def:

  src/parser/ast/tree_kinds.inc    the X-macro lists of the kinds of each family
  src/parser/ast/tree_nodes.inc    the record structs and the node structs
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

# Field type: (C++ declaration with {} for the member name, or None for a field
# held by the family header; the visitor member that receives the field).
TYPES = {
    "expr": ("Expr* {} = nullptr", "expr"),
    "expr?": ("Expr* {} = nullptr", "opt_expr"),
    "expr*": ("NodeList<Expr*> {}", "exprs"),
    "expr?*": ("NodeList<Expr*> {}", "opt_exprs"),
    "stmt*": ("NodeList<Stmt*> {}", "stmts"),
    "pattern": ("Pattern* {} = nullptr", "pattern"),
    "pattern?": ("Pattern* {} = nullptr", "opt_pattern"),
    "pattern*": ("NodeList<Pattern*> {}", "patterns"),
    "type_param*": ("NodeList<TypeParam*> {}", "type_params"),
    "keyword*": ("NodeList<Keyword*> {}", "keywords"),
    "arg?": ("Arg* {} = nullptr", "opt_arg"),
    "arg*": ("NodeList<Arg*> {}", "args"),
    "arguments": ("Arguments* {} = nullptr", "arguments"),
    "comprehension*": ("NodeList<Comprehension*> {}", "comprehensions"),
    "withitem*": ("NodeList<WithItem*> {}", "with_items"),
    "excepthandler*": ("NodeList<ExceptHandler*> {}", "handlers"),
    "match_case*": ("NodeList<MatchCase*> {}", "cases"),
    "alias*": ("NodeList<Alias*> {}", "aliases"),
    "ident": ("SmallStr {}", "ident"),
    "ident?": ("std::optional<SmallStr> {}", "opt_ident"),
    "ident*": ("NodeList<SmallStr> {}", "idents"),
    "text?": ("OptText {} = nullptr", "opt_text"),
    "constant": ("ConstantValue {}", "constant"),
    "int": ("std::int64_t {} = 0", "integer"),
    "conversion": ("std::int32_t {} = -1", "integer"),
    "bool": ("bool {} = false", "integer"),
    "boolop": ("BoolOperator {}{{}}", "op"),
    "operator": ("BinaryOperator {}{{}}", "op"),
    "unaryop": ("UnaryOperator {}{{}}", "op"),
    "cmpop*": ("NodeList<CmpOperator> {}", "ops"),
    "expr_context": (None, "context"),
    "u_prefix": ("bool {} = false", "u_prefix"),
    "position": ("Loc {}", "position"),
}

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


def fail(path, number, message):
    sys.exit(f"{path}:{number}: {message}")


def read(path):
    blocks = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, raw in enumerate(lines, 1):
        text, _, comment = raw.partition("#")
        comment = comment.strip()
        if not text.strip():
            continue
        words = text.split()
        if not raw[0].isspace():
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
            continue
        if not blocks:
            fail(path, number, "field outside a block")
        block = blocks[-1]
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
    return blocks


BANNER = "// Generated by tools/gen_tree.py from src/parser/ast/tree.def: do not edit.\n"


def kinds_inc(blocks):
    out = [BANNER,
           "// X-macro lists of the kinds in ast order; each entry is (enumerator, struct in\n",
           "// namespace ast, class name as written by ast.dump).\n"]
    for family in FAMILIES:
        entries = [f'X({b.kind}, {b.struct}, "{b.ast_name}")' for b in blocks if b.family == family]
        width = max(len(e) for e in entries)
        out.append("\n")
        head = f"#define {FAMILY_MACROS[family]}(X)"
        lines = [head] + ["  " + e for e in entries]
        width = max(len(line) for line in lines)
        for i, line in enumerate(lines):
            out.append(line if i == len(lines) - 1 else line.ljust(width) + " \\")
            out.append("\n")
    return "".join(out)


def member_lines(block):
    out = []
    for f in block.fields:
        decl = TYPES[f.type][0]
        if decl is None:
            continue
        line = "  " + decl.format(f.member) + ";"
        if f.comment:
            line += "  // " + f.comment
        out.append(line + "\n")
    return out


def nodes_inc(blocks):
    out = [BANNER,
           "// The records and the node structs, fields in ast order. Included by\n",
           "// node.hpp after the family headers.\n"]
    out.append("\n// Records. Build them with Arena::make.\n")
    for b in blocks:
        if b.family is None:
            out.append(f"struct {b.struct} {{\n")
            out.append(f'  static constexpr std::string_view AST_NAME = "{b.ast_name}";\n')
            out.extend(member_lines(b))
            out.append("};\n")
    out.append("\nnamespace ast {\n")
    titles = {"Stmt": "Statements", "Expr": "Expressions", "Pattern": "Match patterns",
              "TypeParam": "Type parameters"}
    for family in FAMILIES:
        out.append(f"\n// {titles[family]}.\n")
        for b in blocks:
            if b.family != family:
                continue
            out.append(f"struct {b.struct} final : {family} {{\n")
            out.append(f"  using Header = {family};\n")
            out.append(f"  static constexpr {family}Kind KIND = {family}Kind::{b.kind};\n")
            out.extend(member_lines(b))
            out.append("};\n")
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
    blocks = read(DEF)
    outputs = {"tree_kinds.inc": kinds_inc(blocks), "tree_nodes.inc": nodes_inc(blocks),
               "tree_fields.hpp": fields_hpp(blocks)}
    os.makedirs(args.out, exist_ok=True)
    for name, text in outputs.items():
        with open(os.path.join(args.out, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()
