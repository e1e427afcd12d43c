#pragma once
// The direct sub-expressions of an expression, in the order of the ast fields:
// every operand, element, key and value, condition, slice, f-string and t-string
// part and format spec, comprehension element, target, iterable and condition,
// and a lambda's defaults, parameter annotations and body. A walk that treats
// lambdas or comprehensions specially tests the kind before calling this.

#include "parser/ast/node.hpp"

namespace qm {

namespace detail {
template <class F>
void arguments_children(const Arguments& a, F& f) {
  auto arg = [&](const Arg* p) {
    if (p && p->annotation) f(*p->annotation);
  };
  for (const Arg* p : a.posonlyargs) arg(p);
  for (const Arg* p : a.args) arg(p);
  arg(a.vararg);
  for (const Arg* p : a.kwonlyargs) arg(p);
  for (const Expr* d : a.kw_defaults)
    if (d) f(*d);
  arg(a.kwarg);
  for (const Expr* d : a.defaults) f(*d);
}
template <class F>
void generators_children(NodeList<Comprehension*> generators, F& f) {
  for (const Comprehension* g : generators) {
    f(*g->target);
    f(*g->iter);
    for (const Expr* c : g->ifs) f(*c);
  }
}
}  // namespace detail

template <class F>
void for_each_child(const Expr& e, F&& f) {
  auto opt = [&](const Expr* c) {
    if (c) f(*c);
  };
  auto all = [&](NodeList<Expr*> list) {
    for (const Expr* c : list) opt(c);  // Dict keys hold null for "**" entries
  };
  switch (e.kind) {
    case ExprKind::BoolOp:
      all(e.as<ast::BoolOp>().values);
      break;
    case ExprKind::NamedExpr:
      f(*e.as<ast::NamedExpr>().target);
      f(*e.as<ast::NamedExpr>().value);
      break;
    case ExprKind::BinOp:
      f(*e.as<ast::BinOp>().left);
      f(*e.as<ast::BinOp>().right);
      break;
    case ExprKind::UnaryOp:
      f(*e.as<ast::UnaryOp>().operand);
      break;
    case ExprKind::Lambda: {
      auto& l = e.as<ast::Lambda>();
      if (l.args) detail::arguments_children(*l.args, f);
      f(*l.body);
      break;
    }
    case ExprKind::IfExp: {
      auto& x = e.as<ast::IfExp>();
      f(*x.test);
      f(*x.body);
      f(*x.orelse);
      break;
    }
    case ExprKind::Dict:
      all(e.as<ast::Dict>().keys);
      all(e.as<ast::Dict>().values);
      break;
    case ExprKind::Set:
      all(e.as<ast::Set>().elts);
      break;
    case ExprKind::ListComp:
      f(*e.as<ast::ListComp>().elt);
      detail::generators_children(e.as<ast::ListComp>().generators, f);
      break;
    case ExprKind::SetComp:
      f(*e.as<ast::SetComp>().elt);
      detail::generators_children(e.as<ast::SetComp>().generators, f);
      break;
    case ExprKind::GeneratorExp:
      f(*e.as<ast::GeneratorExp>().elt);
      detail::generators_children(e.as<ast::GeneratorExp>().generators, f);
      break;
    case ExprKind::DictComp: {
      auto& d = e.as<ast::DictComp>();
      f(*d.key);
      f(*d.value);
      detail::generators_children(d.generators, f);
      break;
    }
    case ExprKind::Await:
      f(*e.as<ast::Await>().value);
      break;
    case ExprKind::Yield:
      opt(e.as<ast::Yield>().value);
      break;
    case ExprKind::YieldFrom:
      f(*e.as<ast::YieldFrom>().value);
      break;
    case ExprKind::Compare:
      f(*e.as<ast::Compare>().left);
      all(e.as<ast::Compare>().comparators);
      break;
    case ExprKind::Call: {
      auto& c = e.as<ast::Call>();
      f(*c.func);
      all(c.args);
      for (const Keyword* k : c.keywords) f(*k->value);
      break;
    }
    case ExprKind::FormattedValue:
      f(*e.as<ast::FormattedValue>().value);
      opt(e.as<ast::FormattedValue>().format_spec);
      break;
    case ExprKind::Interpolation:
      f(*e.as<ast::Interpolation>().value);
      opt(e.as<ast::Interpolation>().format_spec);
      break;
    case ExprKind::JoinedStr:
      all(e.as<ast::JoinedStr>().values);
      break;
    case ExprKind::TemplateStr:
      all(e.as<ast::TemplateStr>().values);
      break;
    case ExprKind::Constant:
      break;
    case ExprKind::Attribute:
      f(*e.as<ast::Attribute>().value);
      break;
    case ExprKind::Subscript:
      f(*e.as<ast::Subscript>().value);
      f(*e.as<ast::Subscript>().slice);
      break;
    case ExprKind::Starred:
      f(*e.as<ast::Starred>().value);
      break;
    case ExprKind::Name:
      break;
    case ExprKind::List:
      all(e.as<ast::List>().elts);
      break;
    case ExprKind::Tuple:
      all(e.as<ast::Tuple>().elts);
      break;
    case ExprKind::Slice: {
      auto& s = e.as<ast::Slice>();
      opt(s.lower);
      opt(s.upper);
      opt(s.step);
      break;
    }
  }
}

}  // namespace qm
