/*
 * Writes a parsed Module's node positions as one line of text, "Type@line:col-end_line:end_col"
 * for each marked node, joined by single spaces. PositionWriter walks the tree depth first. Each
 * node is marked before its children, and the children are visited in the order of the node's
 * fields. stmt and expr hand the concrete node to an overloaded stmt_fields or expr_fields through
 * visit, and those overloads call back into the public helpers for their children. Patterns and
 * type parameters are dispatched by a switch on their kind. dump_positions is the only entry: it
 * makes a fresh writer, walks the module body and moves the accumulated text out.
 */
#include "positions.hpp"

#include <fmt/format.h>

namespace qm {
namespace {

// One writer serves one dump. Its public helpers are the recursion points that the private field
// overloads call, so adding a node kind means adding an overload that calls them in field order.
class PositionWriter {
 public:
  // Holds the dump so far. mark writes a separator only when this is non-empty, so the first mark
  // has no leading space.
  std::string out;

  void stmts(NodeList<Stmt*> list) {
    for (const Stmt* s : list) stmt(*s);
  }
  // Null entries in an expression list leave no mark and no gap in the output.
  void exprs(NodeList<Expr*> list) {
    for (const Expr* e : list)
      if (e != nullptr) expr(e);
  }

  // List entries reach this by dereference with no null test, so every statement list must hold
  // non-null pointers.
  void stmt(const Stmt& s) {
    mark(kind_name(s.kind), s.loc);
    visit(s, [&](const auto& n) { stmt_fields(n); });
  }

  // Takes null so that optional children such as a return annotation or an assignment value can be
  // passed straight through.
  void expr(const Expr* e) {
    if (e == nullptr) return;
    mark(kind_name(e->kind), e->loc);
    visit(*e, [&](const auto& n) { expr_fields(n); });
  }

  void pattern(const Pattern* p) {
    if (p == nullptr) return;
    mark(kind_name(p->kind), p->loc);
    // MatchSingleton and MatchStar have no child nodes here and produce only their own mark.
    switch (p->kind) {
      case PatternKind::MatchValue: expr(p->as<ast::MatchValue>().value); break;
      case PatternKind::MatchSingleton: break;
      case PatternKind::MatchSequence: patterns(p->as<ast::MatchSequence>().patterns); break;
      case PatternKind::MatchMapping: {
        auto& m = p->as<ast::MatchMapping>();
        exprs(m.keys);
        patterns(m.patterns);
        break;
      }
      case PatternKind::MatchClass: {
        auto& c = p->as<ast::MatchClass>();
        expr(c.cls);
        patterns(c.patterns);
        patterns(c.kwd_patterns);
        break;
      }
      case PatternKind::MatchStar: break;
      case PatternKind::MatchAs: pattern(p->as<ast::MatchAs>().pattern); break;
      case PatternKind::MatchOr: patterns(p->as<ast::MatchOr>().patterns); break;
    }
  }
  void patterns(NodeList<Pattern*> list) {
    for (const Pattern* p : list) pattern(p);
  }

  // Each parameter is marked, then its optional bound and default; null ones produce nothing.
  void type_params(NodeList<TypeParam*> list) {
    for (const TypeParam* t : list) {
      mark(kind_name(t->kind), t->loc);
      switch (t->kind) {
        case TypeParamKind::TypeVar:
          expr(t->as<ast::TypeVar>().bound);
          expr(t->as<ast::TypeVar>().default_value);
          break;
        case TypeParamKind::ParamSpec: expr(t->as<ast::ParamSpec>().default_value); break;
        case TypeParamKind::TypeVarTuple: expr(t->as<ast::TypeVarTuple>().default_value); break;
      }
    }
  }

  // A null argument stands for an absent vararg or kwarg and writes nothing.
  void arg(const Arg* a) {
    if (a == nullptr) return;
    mark("arg", a->loc);
    expr(a->annotation);
  }
  // The Arguments node itself gets no mark; only its parameters and defaults do. They follow field
  // order, so all keyword-only parameters come before their defaults.
  void arguments(const Arguments* a) {
    if (a == nullptr) return;
    for (const Arg* x : a->posonlyargs) arg(x);
    for (const Arg* x : a->args) arg(x);
    arg(a->vararg);
    for (const Arg* x : a->kwonlyargs) arg(x);
    exprs(a->kw_defaults);
    arg(a->kwarg);
    exprs(a->defaults);
  }
  void keywords(NodeList<Keyword*> list) {
    for (const Keyword* k : list) {
      mark("keyword", k->loc);
      expr(k->value);
    }
  }
  void aliases(NodeList<Alias*> list) {
    for (const Alias* a : list) mark("alias", a->loc);
  }
  // A comprehension clause gets no mark of its own; only its target, iterable and conditions
  // appear.
  void generators(NodeList<Comprehension*> list) {
    for (const Comprehension* c : list) {
      expr(c->target);
      expr(c->iter);
      exprs(c->ifs);
    }
  }

 private:
  void mark(std::string_view type, const Loc& loc) {
    if (!out.empty()) out += ' ';
    fmt::format_to(std::back_inserter(out), "{}@{}:{}-{}:{}", type, loc.line, loc.col, loc.end_line,
                   loc.end_col);
  }

  // Statements, children in the order of the ast's fields.
  void stmt_fields(const ast::FunctionDef& f) { def_fields(f); }
  void stmt_fields(const ast::AsyncFunctionDef& f) { def_fields(f); }
  // Shared by FunctionDef and AsyncFunctionDef, which have the same fields. The body comes before
  // the decorators, following field order rather than source order.
  template <class F>
  void def_fields(const F& f) {
    arguments(f.args);
    stmts(f.body);
    exprs(f.decorator_list);
    expr(f.returns);
    type_params(f.type_params);
  }
  void stmt_fields(const ast::ClassDef& c) {
    exprs(c.bases);
    keywords(c.keywords);
    stmts(c.body);
    exprs(c.decorator_list);
    type_params(c.type_params);
  }
  void stmt_fields(const ast::Return& r) { expr(r.value); }
  void stmt_fields(const ast::Delete& d) { exprs(d.targets); }
  void stmt_fields(const ast::Assign& a) {
    exprs(a.targets);
    expr(a.value);
  }
  // The alias name is an expression node, so it is marked like any other name.
  void stmt_fields(const ast::TypeAlias& t) {
    expr(t.name);
    type_params(t.type_params);
    expr(t.value);
  }
  void stmt_fields(const ast::AugAssign& a) {
    expr(a.target);
    expr(a.value);
  }
  void stmt_fields(const ast::AnnAssign& a) {
    expr(a.target);
    expr(a.annotation);
    expr(a.value);
  }
  template <class F>
  void for_fields(const F& f) {
    expr(f.target);
    expr(f.iter);
    stmts(f.body);
    stmts(f.orelse);
  }
  void stmt_fields(const ast::For& f) { for_fields(f); }
  void stmt_fields(const ast::AsyncFor& f) { for_fields(f); }
  void stmt_fields(const ast::While& w) {
    expr(w.test);
    stmts(w.body);
    stmts(w.orelse);
  }
  void stmt_fields(const ast::If& i) {
    expr(i.test);
    stmts(i.body);
    stmts(i.orelse);
  }
  // With items get no mark; only their context and target expressions do.
  template <class W>
  void with_fields(const W& w) {
    for (const WithItem* item : w.items) {
      expr(item->context_expr);
      expr(item->optional_vars);
    }
    stmts(w.body);
  }
  void stmt_fields(const ast::With& w) { with_fields(w); }
  void stmt_fields(const ast::AsyncWith& w) { with_fields(w); }
  // Match cases get no mark of their own; each pattern, guard and body follows in turn.
  void stmt_fields(const ast::Match& m) {
    expr(m.subject);
    for (const MatchCase* c : m.cases) {
      pattern(c->pattern);
      expr(c->guard);
      stmts(c->body);
    }
  }
  void stmt_fields(const ast::Raise& r) {
    expr(r.exc);
    expr(r.cause);
  }
  // Shared by Try and TryStar. Handlers are marked under the fixed name "ExceptHandler" rather
  // than through kind_name.
  template <class T>
  void try_fields(const T& t) {
    stmts(t.body);
    for (const ExceptHandler* h : t.handlers) {
      mark("ExceptHandler", h->loc);
      expr(h->type);
      stmts(h->body);
    }
    stmts(t.orelse);
    stmts(t.finalbody);
  }
  void stmt_fields(const ast::Try& t) { try_fields(t); }
  void stmt_fields(const ast::TryStar& t) { try_fields(t); }
  void stmt_fields(const ast::Assert& a) {
    expr(a.test);
    expr(a.msg);
  }
  void stmt_fields(const ast::Import& i) { aliases(i.names); }
  void stmt_fields(const ast::ImportFrom& i) { aliases(i.names); }
  // No child node is written for these statements, only their own mark.
  void stmt_fields(const ast::Global&) {}
  void stmt_fields(const ast::Nonlocal&) {}
  void stmt_fields(const ast::ExprStmt& e) { expr(e.value); }
  void stmt_fields(const ast::Pass&) {}
  void stmt_fields(const ast::Break&) {}
  void stmt_fields(const ast::Continue&) {}

  // Expressions.
  void expr_fields(const ast::BoolOp& b) { exprs(b.values); }
  void expr_fields(const ast::NamedExpr& n) {
    expr(n.target);
    expr(n.value);
  }
  void expr_fields(const ast::BinOp& b) {
    expr(b.left);
    expr(b.right);
  }
  void expr_fields(const ast::UnaryOp& u) { expr(u.operand); }
  void expr_fields(const ast::Lambda& l) {
    arguments(l.args);
    expr(l.body);
  }
  void expr_fields(const ast::IfExp& i) {
    expr(i.test);
    expr(i.body);
    expr(i.orelse);
  }
  // All keys come before all values rather than pairwise, so {a: b, c: d} gives a, c, b, d.
  void expr_fields(const ast::Dict& d) {
    exprs(d.keys);
    exprs(d.values);
  }
  void expr_fields(const ast::Set& s) { exprs(s.elts); }
  void expr_fields(const ast::ListComp& c) {
    expr(c.elt);
    generators(c.generators);
  }
  void expr_fields(const ast::SetComp& c) {
    expr(c.elt);
    generators(c.generators);
  }
  void expr_fields(const ast::DictComp& c) {
    expr(c.key);
    expr(c.value);
    generators(c.generators);
  }
  void expr_fields(const ast::GeneratorExp& c) {
    expr(c.elt);
    generators(c.generators);
  }
  void expr_fields(const ast::Await& a) { expr(a.value); }
  void expr_fields(const ast::Yield& y) { expr(y.value); }
  void expr_fields(const ast::YieldFrom& y) { expr(y.value); }
  void expr_fields(const ast::Compare& c) {
    expr(c.left);
    exprs(c.comparators);
  }
  // Positional arguments come before keywords whatever their order in the source.
  void expr_fields(const ast::Call& c) {
    expr(c.func);
    exprs(c.args);
    keywords(c.keywords);
  }
  void expr_fields(const ast::FormattedValue& f) {
    expr(f.value);
    expr(f.format_spec);
  }
  void expr_fields(const ast::Interpolation& i) {
    expr(i.value);
    expr(i.format_spec);
  }
  void expr_fields(const ast::JoinedStr& j) { exprs(j.values); }
  void expr_fields(const ast::TemplateStr& t) { exprs(t.values); }
  void expr_fields(const ast::Constant&) {}
  void expr_fields(const ast::Attribute& a) { expr(a.value); }
  void expr_fields(const ast::Subscript& s) {
    expr(s.value);
    expr(s.slice);
  }
  void expr_fields(const ast::Starred& s) { expr(s.value); }
  void expr_fields(const ast::Name&) {}
  void expr_fields(const ast::List& l) { exprs(l.elts); }
  void expr_fields(const ast::Tuple& t) { exprs(t.elts); }
  void expr_fields(const ast::Slice& s) {
    expr(s.lower);
    expr(s.upper);
    expr(s.step);
  }
};

}  // namespace

// Returns an empty string for a module with an empty body.
std::string dump_positions(const Module& module) {
  PositionWriter w;
  // Only a capacity hint; the text grows past it as needed.
  w.out.reserve(4096);
  w.stmts(module.body);
  return std::move(w.out);
}

}  // namespace qm
