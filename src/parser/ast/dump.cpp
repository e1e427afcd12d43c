/*
 * Writes syntax trees as one-line ast.dump text appended to a string. A private Node helper writes
 * "Name(" when built and ")" when destroyed, and visit_fields hands each field of a node or record
 * to Node's typed members, which write "key=value" pairs separated by ", ". Child nodes and
 * records are written by calling the dump_* functions again, so each child's Node nests inside its
 * parent's parentheses. python_repr_utf8 quotes identifiers and texts: printable ASCII goes
 * straight into single quotes, and anything else is decoded to code points for python_str_repr.
 */
#include "parser/ast/dump.hpp"

#include <cstdint>
#include <string>

#include "parser/ast/tree_fields.hpp"
#include "parser/literals/constant_repr.hpp"

namespace qm {
namespace {

// Writes one node: "Name(" fields ")", with ", " between the fields actually
// written. Absent optional fields are skipped by the opt_* members.
class Node {
 public:
  // The opening parenthesis is written here and the closing one in the destructor, so a Node's
  // lifetime must cover exactly the fields it writes; copying is deleted because a copy would
  // write a second ")".
  Node(std::string& out, std::string_view name) : out_(out) {
    out_ += name;
    out_ += '(';
  }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node() { out_ += ')'; }

  // Every written field goes through key, which puts ", " before all but the first; skipped
  // optional fields never call it, so no stray separator appears. Returning out_ lets a caller
  // append the value in the same expression.
  std::string& key(std::string_view name) {
    if (!first_) out_ += ", ";
    first_ = false;
    out_ += name;
    out_ += '=';
    return out_;
  }

  void expr(std::string_view name, const Expr* e) {
    key(name);
    if (e == nullptr) {
      out_ += "None";  // a required child is never absent in a parsed tree
    } else {
      dump_expr(out_, *e);
    }
  }
  void opt_expr(std::string_view name, const Expr* e) {
    if (e != nullptr) expr(name, e);
  }
  // A null element (a "**" entry's key, a missing keyword-only default) is "None".
  void exprs(std::string_view name, NodeList<Expr*> list) {
    key(name);
    write_list(list, [&](const Expr* e) {
      if (e == nullptr) {
        out_ += "None";
      } else {
        dump_expr(out_, *e);
      }
    });
  }
  void stmts(std::string_view name, NodeList<Stmt*> list) { nodes(name, list, dump_stmt); }
  void patterns(std::string_view name, NodeList<Pattern*> list) { nodes(name, list, dump_pattern); }
  void type_params(std::string_view name, NodeList<TypeParam*> list) { nodes(name, list, dump_type_param); }
  void keywords(std::string_view name, NodeList<Keyword*> list) { nodes(name, list, dump_keyword); }
  void args(std::string_view name, NodeList<Arg*> list) { nodes(name, list, dump_arg); }
  void opt_arg(std::string_view name, const Arg* a) {
    // key(name) runs as the argument, before dump_arg writes, so "args=" precedes the record's own
    // text.
    if (a != nullptr) dump_arg(key(name), *a);
  }
  void comprehensions(std::string_view name, NodeList<Comprehension*> list) { nodes(name, list, dump_comprehension); }
  void ident(std::string_view name, const SmallStr& id) { python_repr_utf8(key(name), id.as_str()); }
  void opt_ident(std::string_view name, const std::optional<SmallStr>& id) {
    if (id) ident(name, *id);
  }
  void idents(std::string_view name, NodeList<SmallStr> list) {
    key(name);
    write_list(list, [&](const SmallStr& s) { python_repr_utf8(out_, s.as_str()); });
  }
  void opt_text(std::string_view name, OptText text) {
    if (text != nullptr) python_repr_utf8(key(name), *text);
  }
  // std::to_string gives plain decimal, so a value of -1 is written "-1".
  void integer(std::string_view name, std::int64_t value) { key(name) += std::to_string(value); }
  // An enum value is written as a call with no arguments, e.g. tag("ctx", "Load") gives
  // "ctx=Load()".
  void tag(std::string_view name, std::string_view value) {
    key(name);
    out_ += value;
    out_ += "()";
  }
  void constant(std::string_view name, const ConstantValue& value) { dump_constant(key(name), value); }
  // Null elements are written "None" in every list of expressions.
  void opt_exprs(std::string_view name, NodeList<Expr*> list) { exprs(name, list); }
  void pattern(std::string_view name, const Pattern* p) { dump_pattern(key(name), *p); }
  void opt_pattern(std::string_view name, const Pattern* p) {
    if (p != nullptr) pattern(name, p);
  }
  void arguments(std::string_view name, const Arguments* a) { dump_arguments(key(name), *a); }
  void with_items(std::string_view name, NodeList<WithItem*> list) { nodes(name, list, dump_withitem); }
  void handlers(std::string_view name, NodeList<ExceptHandler*> list) { nodes(name, list, dump_except_handler); }
  void cases(std::string_view name, NodeList<MatchCase*> list) { nodes(name, list, dump_match_case); }
  void aliases(std::string_view name, NodeList<Alias*> list) { nodes(name, list, dump_alias); }
  template <class Operator>
  void op(std::string_view name, Operator value) {
    tag(name, operator_name(value));
  }
  // A comparison's operators are written as a list of such calls, e.g. "ops=[Lt(), Eq()]".
  void ops(std::string_view name, NodeList<CmpOperator> list) {
    key(name);
    write_list(list, [&](CmpOperator value) {
      out_ += operator_name(value);
      out_ += "()";
    });
  }
  void context(std::string_view name, ExprContext ctx) { tag(name, context_name(ctx)); }
  // The ast's `kind` of a Constant: 'u', or absent.
  void u_prefix(std::string_view name, bool u) {
    if (u) python_repr_utf8(key(name), "u");
  }
  // The dump leaves positions out.
  void position(std::string_view, const Loc&) {}

  // A list of nodes or records, each written by `write_one`.
  template <class T>
  void nodes(std::string_view name, NodeList<T*> list, void (*write_one)(std::string&, const T&)) {
    key(name);
    write_list(list, [&](const T* item) { write_one(out_, *item); });
  }

  // The brackets are written even for an empty list, giving "[]", since the dump shows empty lists
  // rather than leaving them out.
  template <class List, class F>
  void write_list(const List& list, F&& write_one) {
    out_ += '[';
    bool first = true;
    for (const auto& item : list) {
      if (!first) out_ += ", ";
      first = false;
      write_one(item);
    }
    out_ += ']';
  }

 private:
  std::string& out_;
  bool first_ = true;
};

// Appends the code points of a UTF-8 text; a malformed sequence (which the
// parser never stores) becomes U+FFFD per byte.
std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte's high bits: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is
    // 3, 11110xxx is 4, and anything else (a continuation byte or 0xF8 and above) is 0. For 0xE2,
    // 0xE2 >> 4 is 14, so the length is 3 and the lead contributes 0x02.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // A sequence cut off by the end of the text fails here, before any byte past the end is read.
    bool ok = len != 0 && i + len <= text.size();
    for (int k = 1; ok && k < len; ++k) {
      auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Only one byte is consumed on failure, so each bad byte gives one U+FFFD and decoding resumes
    // at the next byte. The three-byte form of a lone surrogate passes these checks and decodes to
    // its code point.
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

}  // namespace

// The fast path takes only bytes 0x21 to 0x7E other than quote and backslash; a space or any
// non-ASCII byte goes to python_str_repr. Empty text stays plain and gives "''".
void python_repr_utf8(std::string& out, std::string_view text) {
  bool plain = true;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x21 || b > 0x7E || b == '\'' || b == '\\') {
      plain = false;
      break;
    }
  }
  if (plain) {
    out += '\'';
    out += text;
    out += '\'';
    return;
  }
  python_str_repr(out, decode_utf8(text));
}

std::string dump_module(NodeList<Stmt*> body) {
  std::string out;
  // type_ignores is always written as an empty list; each statement of the body must be non-null.
  out.reserve(4096);
  out += "Module(body=[";
  bool first = true;
  for (const Stmt* s : body) {
    if (!first) out += ", ";
    first = false;
    dump_stmt(out, *s);
  }
  out += "], type_ignores=[])";
  return out;
}

std::string dump_module(const Module& module) { return dump_module(module.body); }

// Each node writes its class name and then its fields, in the order and the
// form of ast.dump (tree_fields.hpp hands them to Node).
void dump_stmt(std::string& out, const Stmt& stmt) {
  // visit dispatches on the kind to the concrete struct, whose fields visit_fields hands to n. The
  // ")" is written when n goes out of scope, after every field.
  Node n(out, kind_name(stmt.kind));
  visit(stmt, [&](const auto& node) { visit_fields(n, node); });
}

void dump_expr(std::string& out, const Expr& expr) {
  Node n(out, kind_name(expr.kind));
  visit(expr, [&](const auto& node) { visit_fields(n, node); });
}

void dump_pattern(std::string& out, const Pattern& pattern) {
  Node n(out, kind_name(pattern.kind));
  visit(pattern, [&](const auto& node) { visit_fields(n, node); });
}

void dump_type_param(std::string& out, const TypeParam& param) {
  Node n(out, kind_name(param.kind));
  visit(param, [&](const auto& node) { visit_fields(n, node); });
}

namespace {

template <class Record>
void dump_record(std::string& out, const Record& record) {
  // Records have no kind, so their class name comes from the record type's AST_NAME.
  Node n(out, Record::AST_NAME);
  visit_fields(n, record);
}

}  // namespace

void dump_except_handler(std::string& out, const ExceptHandler& handler) { dump_record(out, handler); }
void dump_arguments(std::string& out, const Arguments& a) { dump_record(out, a); }
void dump_arg(std::string& out, const Arg& arg) { dump_record(out, arg); }
void dump_keyword(std::string& out, const Keyword& keyword) { dump_record(out, keyword); }
void dump_alias(std::string& out, const Alias& alias) { dump_record(out, alias); }
void dump_withitem(std::string& out, const WithItem& item) { dump_record(out, item); }
void dump_match_case(std::string& out, const MatchCase& match_case) { dump_record(out, match_case); }
void dump_comprehension(std::string& out, const Comprehension& clause) { dump_record(out, clause); }

}  // namespace qm
