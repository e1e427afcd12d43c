#include "parser/ast/dump.hpp"

#include <cstdint>
#include <string>

#include "parser/literals/constant_repr.hpp"

namespace qm {
namespace {

// Writes one node: "Name(" fields ")", with ", " between the fields actually
// written. Absent optional fields are skipped by the opt_* members.
class Node {
 public:
  Node(std::string& out, std::string_view name) : out_(out) {
    out_ += name;
    out_ += '(';
  }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node() { out_ += ')'; }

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
  void stmts(std::string_view name, NodeList<Stmt*> list) {
    key(name);
    write_list(list, [&](const Stmt* s) { dump_stmt(out_, *s); });
  }
  void patterns(std::string_view name, NodeList<Pattern*> list) {
    key(name);
    write_list(list, [&](const Pattern* p) { dump_pattern(out_, *p); });
  }
  void type_params(std::string_view name, NodeList<TypeParam*> list) {
    key(name);
    write_list(list, [&](const TypeParam* p) { dump_type_param(out_, *p); });
  }
  void keywords(std::string_view name, NodeList<Keyword*> list) {
    key(name);
    write_list(list, [&](const Keyword* k) { dump_keyword(out_, *k); });
  }
  void args(std::string_view name, NodeList<Arg*> list) {
    key(name);
    write_list(list, [&](const Arg* a) { dump_arg(out_, *a); });
  }
  void opt_arg(std::string_view name, const Arg* a) {
    if (a != nullptr) dump_arg(key(name), *a);
  }
  void comprehensions(std::string_view name, NodeList<Comprehension*> list) {
    key(name);
    write_list(list, [&](const Comprehension* c) { dump_comprehension(out_, *c); });
  }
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
  void integer(std::string_view name, std::int64_t value) { key(name) += std::to_string(value); }
  void tag(std::string_view name, std::string_view value) {
    key(name);
    out_ += value;
    out_ += "()";
  }
  void constant(std::string_view name, const ConstantValue& value) { dump_constant(key(name), value); }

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

// FunctionDef and AsyncFunctionDef, For and AsyncFor, With and AsyncWith, Try
// and TryStar share their fields.
template <class F>
void function_fields(Node& n, const F& f) {
  n.ident("name", f.name);
  dump_arguments(n.key("args"), *f.args);
  n.stmts("body", f.body);
  n.exprs("decorator_list", f.decorator_list);
  n.opt_expr("returns", f.returns);
  n.opt_text("type_comment", f.type_comment);
  n.type_params("type_params", f.type_params);
}
template <class F>
void for_fields(Node& n, const F& f) {
  n.expr("target", f.target);
  n.expr("iter", f.iter);
  n.stmts("body", f.body);
  n.stmts("orelse", f.orelse);
  n.opt_text("type_comment", f.type_comment);
}
template <class W>
void with_fields(Node& n, const W& w, std::string& out) {
  n.key("items");
  n.write_list(w.items, [&](const WithItem* item) { dump_withitem(out, *item->context_expr, item->optional_vars); });
  n.stmts("body", w.body);
  n.opt_text("type_comment", w.type_comment);
}
template <class T>
void try_fields(Node& n, const T& t, std::string& out) {
  n.stmts("body", t.body);
  n.key("handlers");
  n.write_list(t.handlers, [&](const ExceptHandler* h) { dump_except_handler(out, *h); });
  n.stmts("orelse", t.orelse);
  n.stmts("finalbody", t.finalbody);
}

void write_generators(Node& n, NodeList<Comprehension*> generators) { n.comprehensions("generators", generators); }

// Appends the code points of a UTF-8 text; a malformed sequence (which the
// parser never stores) becomes U+FFFD per byte.
std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = len != 0 && i + len <= text.size();
    for (int k = 1; ok && k < len; ++k) {
      auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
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

void dump_stmt(std::string& out, const Stmt& stmt) {
  Node n(out, kind_name(stmt.kind));
  switch (stmt.kind) {
    case StmtKind::FunctionDef: function_fields(n, stmt.as<ast::FunctionDef>()); break;
    case StmtKind::AsyncFunctionDef: function_fields(n, stmt.as<ast::AsyncFunctionDef>()); break;
    case StmtKind::ClassDef: {
      auto& c = stmt.as<ast::ClassDef>();
      n.ident("name", c.name);
      n.exprs("bases", c.bases);
      n.keywords("keywords", c.keywords);
      n.stmts("body", c.body);
      n.exprs("decorator_list", c.decorator_list);
      n.type_params("type_params", c.type_params);
      break;
    }
    case StmtKind::Return: n.opt_expr("value", stmt.as<ast::Return>().value); break;
    case StmtKind::Delete: n.exprs("targets", stmt.as<ast::Delete>().targets); break;
    case StmtKind::Assign: {
      auto& a = stmt.as<ast::Assign>();
      n.exprs("targets", a.targets);
      n.expr("value", a.value);
      n.opt_text("type_comment", a.type_comment);
      break;
    }
    case StmtKind::TypeAlias: {
      auto& t = stmt.as<ast::TypeAlias>();
      n.expr("name", t.name);
      n.type_params("type_params", t.type_params);
      n.expr("value", t.value);
      break;
    }
    case StmtKind::AugAssign: {
      auto& a = stmt.as<ast::AugAssign>();
      n.expr("target", a.target);
      n.tag("op", operator_name(a.op));
      n.expr("value", a.value);
      break;
    }
    case StmtKind::AnnAssign: {
      auto& a = stmt.as<ast::AnnAssign>();
      n.expr("target", a.target);
      n.expr("annotation", a.annotation);
      n.opt_expr("value", a.value);
      n.integer("simple", a.simple ? 1 : 0);
      break;
    }
    case StmtKind::For: for_fields(n, stmt.as<ast::For>()); break;
    case StmtKind::AsyncFor: for_fields(n, stmt.as<ast::AsyncFor>()); break;
    case StmtKind::While: {
      auto& w = stmt.as<ast::While>();
      n.expr("test", w.test);
      n.stmts("body", w.body);
      n.stmts("orelse", w.orelse);
      break;
    }
    case StmtKind::If: {
      auto& i = stmt.as<ast::If>();
      n.expr("test", i.test);
      n.stmts("body", i.body);
      n.stmts("orelse", i.orelse);
      break;
    }
    case StmtKind::With: with_fields(n, stmt.as<ast::With>(), out); break;
    case StmtKind::AsyncWith: with_fields(n, stmt.as<ast::AsyncWith>(), out); break;
    case StmtKind::Match: {
      auto& m = stmt.as<ast::Match>();
      n.expr("subject", m.subject);
      n.key("cases");
      n.write_list(m.cases, [&](const MatchCase* c) { dump_match_case(out, *c); });
      break;
    }
    case StmtKind::Raise: {
      auto& r = stmt.as<ast::Raise>();
      n.opt_expr("exc", r.exc);
      n.opt_expr("cause", r.cause);
      break;
    }
    case StmtKind::Try: try_fields(n, stmt.as<ast::Try>(), out); break;
    case StmtKind::TryStar: try_fields(n, stmt.as<ast::TryStar>(), out); break;
    case StmtKind::Assert: {
      auto& a = stmt.as<ast::Assert>();
      n.expr("test", a.test);
      n.opt_expr("msg", a.msg);
      break;
    }
    case StmtKind::Import:
      n.key("names");
      n.write_list(stmt.as<ast::Import>().names, [&](const Alias* a) { dump_alias(out, *a); });
      break;
    case StmtKind::ImportFrom: {
      auto& i = stmt.as<ast::ImportFrom>();
      n.opt_ident("module", i.module);
      n.key("names");
      n.write_list(i.names, [&](const Alias* a) { dump_alias(out, *a); });
      n.integer("level", i.level);
      break;
    }
    case StmtKind::Global: n.idents("names", stmt.as<ast::Global>().names); break;
    case StmtKind::Nonlocal: n.idents("names", stmt.as<ast::Nonlocal>().names); break;
    case StmtKind::Expr: n.expr("value", stmt.as<ast::ExprStmt>().value); break;
    case StmtKind::Pass:
    case StmtKind::Break:
    case StmtKind::Continue: break;
  }
}

void dump_except_handler(std::string& out, const ExceptHandler& handler) {
  Node n(out, "ExceptHandler");
  n.opt_expr("type", handler.type);
  n.opt_ident("name", handler.name);
  n.stmts("body", handler.body);
}

void dump_expr(std::string& out, const Expr& expr) {
  Node n(out, kind_name(expr.kind));
  switch (expr.kind) {
    case ExprKind::BoolOp: {
      auto& b = expr.as<ast::BoolOp>();
      n.tag("op", operator_name(b.op));
      n.exprs("values", b.values);
      break;
    }
    case ExprKind::NamedExpr: {
      auto& e = expr.as<ast::NamedExpr>();
      n.expr("target", e.target);
      n.expr("value", e.value);
      break;
    }
    case ExprKind::BinOp: {
      auto& b = expr.as<ast::BinOp>();
      n.expr("left", b.left);
      n.tag("op", operator_name(b.op));
      n.expr("right", b.right);
      break;
    }
    case ExprKind::UnaryOp: {
      auto& u = expr.as<ast::UnaryOp>();
      n.tag("op", operator_name(u.op));
      n.expr("operand", u.operand);
      break;
    }
    case ExprKind::Lambda: {
      auto& l = expr.as<ast::Lambda>();
      dump_arguments(n.key("args"), *l.args);
      n.expr("body", l.body);
      break;
    }
    case ExprKind::IfExp: {
      auto& i = expr.as<ast::IfExp>();
      n.expr("test", i.test);
      n.expr("body", i.body);
      n.expr("orelse", i.orelse);
      break;
    }
    case ExprKind::Dict: {
      auto& d = expr.as<ast::Dict>();
      n.exprs("keys", d.keys);
      n.exprs("values", d.values);
      break;
    }
    case ExprKind::Set: n.exprs("elts", expr.as<ast::Set>().elts); break;
    case ExprKind::ListComp: {
      auto& c = expr.as<ast::ListComp>();
      n.expr("elt", c.elt);
      write_generators(n, c.generators);
      break;
    }
    case ExprKind::SetComp: {
      auto& c = expr.as<ast::SetComp>();
      n.expr("elt", c.elt);
      write_generators(n, c.generators);
      break;
    }
    case ExprKind::DictComp: {
      auto& c = expr.as<ast::DictComp>();
      n.expr("key", c.key);
      n.expr("value", c.value);
      write_generators(n, c.generators);
      break;
    }
    case ExprKind::GeneratorExp: {
      auto& c = expr.as<ast::GeneratorExp>();
      n.expr("elt", c.elt);
      write_generators(n, c.generators);
      break;
    }
    case ExprKind::Await: n.expr("value", expr.as<ast::Await>().value); break;
    case ExprKind::Yield: n.opt_expr("value", expr.as<ast::Yield>().value); break;
    case ExprKind::YieldFrom: n.expr("value", expr.as<ast::YieldFrom>().value); break;
    case ExprKind::Compare: {
      auto& c = expr.as<ast::Compare>();
      n.expr("left", c.left);
      n.key("ops");
      n.write_list(c.ops, [&](CmpOperator op) {
        out += operator_name(op);
        out += "()";
      });
      n.exprs("comparators", c.comparators);
      break;
    }
    case ExprKind::Call: {
      auto& c = expr.as<ast::Call>();
      n.expr("func", c.func);
      n.exprs("args", c.args);
      n.keywords("keywords", c.keywords);
      break;
    }
    case ExprKind::FormattedValue: {
      auto& f = expr.as<ast::FormattedValue>();
      n.expr("value", f.value);
      n.integer("conversion", f.conversion);
      n.opt_expr("format_spec", f.format_spec);
      break;
    }
    case ExprKind::Interpolation: {
      auto& i = expr.as<ast::Interpolation>();
      n.expr("value", i.value);
      n.constant("str", i.str);
      n.integer("conversion", i.conversion);
      n.opt_expr("format_spec", i.format_spec);
      break;
    }
    case ExprKind::JoinedStr: n.exprs("values", expr.as<ast::JoinedStr>().values); break;
    case ExprKind::TemplateStr: n.exprs("values", expr.as<ast::TemplateStr>().values); break;
    case ExprKind::Constant: {
      auto& c = expr.as<ast::Constant>();
      n.constant("value", c.value);
      if (c.kind_u) python_repr_utf8(n.key("kind"), "u");
      break;
    }
    case ExprKind::Attribute: {
      auto& a = expr.as<ast::Attribute>();
      n.expr("value", a.value);
      n.ident("attr", a.attr);
      n.tag("ctx", context_name(expr.ctx));
      break;
    }
    case ExprKind::Subscript: {
      auto& s = expr.as<ast::Subscript>();
      n.expr("value", s.value);
      n.expr("slice", s.slice);
      n.tag("ctx", context_name(expr.ctx));
      break;
    }
    case ExprKind::Starred:
      n.expr("value", expr.as<ast::Starred>().value);
      n.tag("ctx", context_name(expr.ctx));
      break;
    case ExprKind::Name:
      n.ident("id", expr.as<ast::Name>().id);
      n.tag("ctx", context_name(expr.ctx));
      break;
    case ExprKind::List:
      n.exprs("elts", expr.as<ast::List>().elts);
      n.tag("ctx", context_name(expr.ctx));
      break;
    case ExprKind::Tuple:
      n.exprs("elts", expr.as<ast::Tuple>().elts);
      n.tag("ctx", context_name(expr.ctx));
      break;
    case ExprKind::Slice: {
      auto& s = expr.as<ast::Slice>();
      n.opt_expr("lower", s.lower);
      n.opt_expr("upper", s.upper);
      n.opt_expr("step", s.step);
      break;
    }
  }
}

void dump_arguments(std::string& out, const Arguments& a) {
  Node n(out, "arguments");
  n.args("posonlyargs", a.posonlyargs);
  n.args("args", a.args);
  n.opt_arg("vararg", a.vararg);
  n.args("kwonlyargs", a.kwonlyargs);
  n.exprs("kw_defaults", a.kw_defaults);
  n.opt_arg("kwarg", a.kwarg);
  n.exprs("defaults", a.defaults);
}

void dump_arg(std::string& out, const Arg& arg) {
  Node n(out, "arg");
  n.ident("arg", arg.arg);
  n.opt_expr("annotation", arg.annotation);
  n.opt_text("type_comment", arg.type_comment);
}

void dump_keyword(std::string& out, const Keyword& keyword) {
  Node n(out, "keyword");
  n.opt_ident("arg", keyword.arg);
  n.expr("value", keyword.value);
}

void dump_alias(std::string& out, const Alias& alias) {
  Node n(out, "alias");
  n.ident("name", alias.name);
  n.opt_ident("asname", alias.asname);
}

void dump_withitem(std::string& out, const Expr& context_expr, const Expr* optional_vars) {
  Node n(out, "withitem");
  n.expr("context_expr", &context_expr);
  n.opt_expr("optional_vars", optional_vars);
}

void dump_match_case(std::string& out, const MatchCase& match_case) {
  Node n(out, "match_case");
  dump_pattern(n.key("pattern"), *match_case.pattern);
  n.opt_expr("guard", match_case.guard);
  n.stmts("body", match_case.body);
}

void dump_comprehension(std::string& out, const Comprehension& clause) {
  Node n(out, "comprehension");
  n.expr("target", clause.target);
  n.expr("iter", clause.iter);
  n.exprs("ifs", clause.ifs);
  n.integer("is_async", clause.is_async ? 1 : 0);
}

void dump_type_param(std::string& out, const TypeParam& param) {
  Node n(out, kind_name(param.kind));
  switch (param.kind) {
    case TypeParamKind::TypeVar: {
      auto& t = param.as<ast::TypeVar>();
      n.ident("name", t.name);
      n.opt_expr("bound", t.bound);
      n.opt_expr("default_value", t.default_value);
      break;
    }
    case TypeParamKind::ParamSpec: {
      auto& p = param.as<ast::ParamSpec>();
      n.ident("name", p.name);
      n.opt_expr("default_value", p.default_value);
      break;
    }
    case TypeParamKind::TypeVarTuple: {
      auto& t = param.as<ast::TypeVarTuple>();
      n.ident("name", t.name);
      n.opt_expr("default_value", t.default_value);
      break;
    }
  }
}

void dump_pattern(std::string& out, const Pattern& pattern) {
  Node n(out, kind_name(pattern.kind));
  switch (pattern.kind) {
    case PatternKind::MatchValue: n.expr("value", pattern.as<ast::MatchValue>().value); break;
    case PatternKind::MatchSingleton: n.constant("value", pattern.as<ast::MatchSingleton>().value); break;
    case PatternKind::MatchSequence: n.patterns("patterns", pattern.as<ast::MatchSequence>().patterns); break;
    case PatternKind::MatchMapping: {
      auto& m = pattern.as<ast::MatchMapping>();
      n.exprs("keys", m.keys);
      n.patterns("patterns", m.patterns);
      n.opt_ident("rest", m.rest);
      break;
    }
    case PatternKind::MatchClass: {
      auto& c = pattern.as<ast::MatchClass>();
      n.expr("cls", c.cls);
      n.patterns("patterns", c.patterns);
      n.idents("kwd_attrs", c.kwd_attrs);
      n.patterns("kwd_patterns", c.kwd_patterns);
      break;
    }
    case PatternKind::MatchStar: n.opt_ident("name", pattern.as<ast::MatchStar>().name); break;
    case PatternKind::MatchAs: {
      auto& a = pattern.as<ast::MatchAs>();
      if (a.pattern != nullptr) dump_pattern(n.key("pattern"), *a.pattern);
      n.opt_ident("name", a.name);
      break;
    }
    case PatternKind::MatchOr: n.patterns("patterns", pattern.as<ast::MatchOr>().patterns); break;
  }
}

}  // namespace qm
