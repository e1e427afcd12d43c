#pragma once
// TreeWalker: the one recursive walk over a syntax tree. A pass derives from
// TreeWalker<Pass> and overrides the hooks of the nodes it cares about; each
// default hook visits the node's children (walk_children), so an override that
// wants the descent calls walk_children itself, before or after its own work,
// or leaves it out to stop there.
//
//   struct CountNames : TreeWalker<CountNames> {
//     int names = 0;
//     void expr(const Expr& e) { names += e.is<ast::Name>(); walk_children(e); }
//   };
//   CountNames c; c.stmts(module.body);
//
// Children are visited in the field order of the node (the order of Python's
// ast module). Hooks: stmt, expr, pattern, type_param, arguments (a def's or a
// lambda's parameters), arg, keyword, except_handler, match_case, comprehension,
// with_item. The walk recurses once per level of the tree: run it on the
// analysis threads' large stacks.

#include "parser/ast/node.hpp"

namespace qm {

template <class Derived>
class TreeWalker {
 public:
  // Default hooks: descend.
  void stmt(const Stmt& s) { walk_children(s); }
  void expr(const Expr& e) { walk_children(e); }
  void pattern(const Pattern& p) { walk_children(p); }
  void type_param(const TypeParam& p) { walk_children(p); }
  void arguments(const Arguments& a) { walk_children(a); }
  void arg(const Arg& a) { walk_children(a); }
  void keyword(const Keyword& k) { self().expr(*k.value); }
  void except_handler(const ExceptHandler& h) { walk_children(h); }
  void match_case(const MatchCase& c) { walk_children(c); }
  void comprehension(const Comprehension& c) { walk_children(c); }
  void with_item(const WithItem& w) { walk_children(w); }

  // Visits each element of a list with its hook; null elements (absent keys
  // and defaults) are skipped.
  void stmts(NodeList<Stmt*> list) {
    for (const Stmt* s : list) self().stmt(*s);
  }
  void exprs(NodeList<Expr*> list) {
    for (const Expr* e : list)
      if (e != nullptr) self().expr(*e);
  }
  void opt_expr(const Expr* e) {
    if (e != nullptr) self().expr(*e);
  }

  void walk_children(const Stmt& s) {
    Derived& d = self();
    switch (s.kind) {
      case StmtKind::FunctionDef: function_children(s.as<ast::FunctionDef>()); return;
      case StmtKind::AsyncFunctionDef: function_children(s.as<ast::AsyncFunctionDef>()); return;
      case StmtKind::ClassDef: {
        auto& c = s.as<ast::ClassDef>();
        exprs(c.bases);
        for (const Keyword* k : c.keywords) d.keyword(*k);
        stmts(c.body);
        exprs(c.decorator_list);
        for (const TypeParam* p : c.type_params) d.type_param(*p);
        return;
      }
      case StmtKind::Return: opt_expr(s.as<ast::Return>().value); return;
      case StmtKind::Delete: exprs(s.as<ast::Delete>().targets); return;
      case StmtKind::Assign: {
        auto& a = s.as<ast::Assign>();
        exprs(a.targets);
        d.expr(*a.value);
        return;
      }
      case StmtKind::TypeAlias: {
        auto& t = s.as<ast::TypeAlias>();
        d.expr(*t.name);
        for (const TypeParam* p : t.type_params) d.type_param(*p);
        d.expr(*t.value);
        return;
      }
      case StmtKind::AugAssign: {
        auto& a = s.as<ast::AugAssign>();
        d.expr(*a.target);
        d.expr(*a.value);
        return;
      }
      case StmtKind::AnnAssign: {
        auto& a = s.as<ast::AnnAssign>();
        d.expr(*a.target);
        d.expr(*a.annotation);
        opt_expr(a.value);
        return;
      }
      case StmtKind::For: for_children(s.as<ast::For>()); return;
      case StmtKind::AsyncFor: for_children(s.as<ast::AsyncFor>()); return;
      case StmtKind::While: {
        auto& w = s.as<ast::While>();
        d.expr(*w.test);
        stmts(w.body);
        stmts(w.orelse);
        return;
      }
      case StmtKind::If: {
        auto& i = s.as<ast::If>();
        d.expr(*i.test);
        stmts(i.body);
        stmts(i.orelse);
        return;
      }
      case StmtKind::With: with_children(s.as<ast::With>()); return;
      case StmtKind::AsyncWith: with_children(s.as<ast::AsyncWith>()); return;
      case StmtKind::Match: {
        auto& m = s.as<ast::Match>();
        d.expr(*m.subject);
        for (const MatchCase* c : m.cases) d.match_case(*c);
        return;
      }
      case StmtKind::Raise: {
        auto& r = s.as<ast::Raise>();
        opt_expr(r.exc);
        opt_expr(r.cause);
        return;
      }
      case StmtKind::Try: try_children(s.as<ast::Try>()); return;
      case StmtKind::TryStar: try_children(s.as<ast::TryStar>()); return;
      case StmtKind::Assert: {
        auto& a = s.as<ast::Assert>();
        d.expr(*a.test);
        opt_expr(a.msg);
        return;
      }
      case StmtKind::Expr: d.expr(*s.as<ast::ExprStmt>().value); return;
      case StmtKind::Import:
      case StmtKind::ImportFrom:
      case StmtKind::Global:
      case StmtKind::Nonlocal:
      case StmtKind::Pass:
      case StmtKind::Break:
      case StmtKind::Continue: return;
    }
  }

  void walk_children(const Expr& e) {
    Derived& d = self();
    switch (e.kind) {
      case ExprKind::BoolOp: exprs(e.as<ast::BoolOp>().values); return;
      case ExprKind::NamedExpr: {
        auto& n = e.as<ast::NamedExpr>();
        d.expr(*n.target);
        d.expr(*n.value);
        return;
      }
      case ExprKind::BinOp: {
        auto& b = e.as<ast::BinOp>();
        d.expr(*b.left);
        d.expr(*b.right);
        return;
      }
      case ExprKind::UnaryOp: d.expr(*e.as<ast::UnaryOp>().operand); return;
      case ExprKind::Lambda: {
        auto& l = e.as<ast::Lambda>();
        d.arguments(*l.args);
        d.expr(*l.body);
        return;
      }
      case ExprKind::IfExp: {
        auto& i = e.as<ast::IfExp>();
        d.expr(*i.test);
        d.expr(*i.body);
        d.expr(*i.orelse);
        return;
      }
      case ExprKind::Dict: {
        auto& m = e.as<ast::Dict>();
        exprs(m.keys);
        exprs(m.values);
        return;
      }
      case ExprKind::Set: exprs(e.as<ast::Set>().elts); return;
      case ExprKind::ListComp: element_children(e.as<ast::ListComp>()); return;
      case ExprKind::SetComp: element_children(e.as<ast::SetComp>()); return;
      case ExprKind::GeneratorExp: element_children(e.as<ast::GeneratorExp>()); return;
      case ExprKind::DictComp: {
        auto& c = e.as<ast::DictComp>();
        d.expr(*c.key);
        d.expr(*c.value);
        for (const Comprehension* g : c.generators) d.comprehension(*g);
        return;
      }
      case ExprKind::Await: d.expr(*e.as<ast::Await>().value); return;
      case ExprKind::Yield: opt_expr(e.as<ast::Yield>().value); return;
      case ExprKind::YieldFrom: d.expr(*e.as<ast::YieldFrom>().value); return;
      case ExprKind::Compare: {
        auto& c = e.as<ast::Compare>();
        d.expr(*c.left);
        exprs(c.comparators);
        return;
      }
      case ExprKind::Call: {
        auto& c = e.as<ast::Call>();
        d.expr(*c.func);
        exprs(c.args);
        for (const Keyword* k : c.keywords) d.keyword(*k);
        return;
      }
      case ExprKind::FormattedValue: {
        auto& f = e.as<ast::FormattedValue>();
        d.expr(*f.value);
        opt_expr(f.format_spec);
        return;
      }
      case ExprKind::Interpolation: {
        auto& f = e.as<ast::Interpolation>();
        d.expr(*f.value);
        opt_expr(f.format_spec);
        return;
      }
      case ExprKind::JoinedStr: exprs(e.as<ast::JoinedStr>().values); return;
      case ExprKind::TemplateStr: exprs(e.as<ast::TemplateStr>().values); return;
      case ExprKind::Attribute: d.expr(*e.as<ast::Attribute>().value); return;
      case ExprKind::Subscript: {
        auto& s = e.as<ast::Subscript>();
        d.expr(*s.value);
        d.expr(*s.slice);
        return;
      }
      case ExprKind::Starred: d.expr(*e.as<ast::Starred>().value); return;
      case ExprKind::List: exprs(e.as<ast::List>().elts); return;
      case ExprKind::Tuple: exprs(e.as<ast::Tuple>().elts); return;
      case ExprKind::Slice: {
        auto& s = e.as<ast::Slice>();
        opt_expr(s.lower);
        opt_expr(s.upper);
        opt_expr(s.step);
        return;
      }
      case ExprKind::Constant:
      case ExprKind::Name: return;
    }
  }

  void walk_children(const Pattern& p) {
    Derived& d = self();
    switch (p.kind) {
      case PatternKind::MatchValue: d.expr(*p.as<ast::MatchValue>().value); return;
      case PatternKind::MatchSequence: patterns(p.as<ast::MatchSequence>().patterns); return;
      case PatternKind::MatchMapping: {
        auto& m = p.as<ast::MatchMapping>();
        exprs(m.keys);
        patterns(m.patterns);
        return;
      }
      case PatternKind::MatchClass: {
        auto& c = p.as<ast::MatchClass>();
        d.expr(*c.cls);
        patterns(c.patterns);
        patterns(c.kwd_patterns);
        return;
      }
      case PatternKind::MatchAs:
        if (const Pattern* inner = p.as<ast::MatchAs>().pattern) d.pattern(*inner);
        return;
      case PatternKind::MatchOr: patterns(p.as<ast::MatchOr>().patterns); return;
      case PatternKind::MatchSingleton:
      case PatternKind::MatchStar: return;
    }
  }

  void walk_children(const TypeParam& p) {
    switch (p.kind) {
      case TypeParamKind::TypeVar: {
        auto& t = p.as<ast::TypeVar>();
        opt_expr(t.bound);
        opt_expr(t.default_value);
        return;
      }
      case TypeParamKind::ParamSpec: opt_expr(p.as<ast::ParamSpec>().default_value); return;
      case TypeParamKind::TypeVarTuple: opt_expr(p.as<ast::TypeVarTuple>().default_value); return;
    }
  }

  // Parameters in field order (posonlyargs, args, vararg, kwonlyargs, kw_defaults,
  // kwarg, defaults); each parameter's hook visits its annotation.
  void walk_children(const Arguments& a) {
    Derived& d = self();
    for (const Arg* p : a.posonlyargs) d.arg(*p);
    for (const Arg* p : a.args) d.arg(*p);
    if (a.vararg != nullptr) d.arg(*a.vararg);
    for (const Arg* p : a.kwonlyargs) d.arg(*p);
    exprs(a.kw_defaults);
    if (a.kwarg != nullptr) d.arg(*a.kwarg);
    exprs(a.defaults);
  }
  void walk_children(const Arg& a) { opt_expr(a.annotation); }
  void walk_children(const ExceptHandler& h) {
    opt_expr(h.type);
    stmts(h.body);
  }
  void walk_children(const MatchCase& c) {
    self().pattern(*c.pattern);
    opt_expr(c.guard);
    stmts(c.body);
  }
  void walk_children(const Comprehension& c) {
    self().expr(*c.target);
    self().expr(*c.iter);
    exprs(c.ifs);
  }
  void walk_children(const WithItem& w) {
    self().expr(*w.context_expr);
    opt_expr(w.optional_vars);
  }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }

  void patterns(NodeList<Pattern*> list) {
    for (const Pattern* p : list) self().pattern(*p);
  }
  template <class F>
  void function_children(const F& f) {
    Derived& d = self();
    d.arguments(*f.args);
    stmts(f.body);
    exprs(f.decorator_list);
    opt_expr(f.returns);
    for (const TypeParam* p : f.type_params) d.type_param(*p);
  }
  template <class F>
  void for_children(const F& f) {
    self().expr(*f.target);
    self().expr(*f.iter);
    stmts(f.body);
    stmts(f.orelse);
  }
  template <class W>
  void with_children(const W& w) {
    for (const WithItem* item : w.items) self().with_item(*item);
    stmts(w.body);
  }
  template <class T>
  void try_children(const T& t) {
    stmts(t.body);
    for (const ExceptHandler* h : t.handlers) self().except_handler(*h);
    stmts(t.orelse);
    stmts(t.finalbody);
  }
  template <class C>
  void element_children(const C& c) {
    self().expr(*c.elt);
    for (const Comprehension* g : c.generators) self().comprehension(*g);
  }
};

}  // namespace qm
