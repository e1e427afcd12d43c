#pragma once
// The direct sub-expressions of an expression, in field order, for the walks
// that treat most kinds alike. Lambdas and comprehensions have scopes of their
// own and are left to the caller: for them no child is visited.

#include "parser/ast/node.hpp"

namespace qm {

// Calls f(child) for each present direct sub-expression until f returns true;
// gives whether it did.
template <class F>
bool for_each_child(const Expr& e, F&& f) {
  auto one = [&](const Expr* c) { return c != nullptr && f(*c); };
  auto list = [&](const NodeList<Expr*>& l) {
    for (const Expr* c : l) {
      if (one(c)) return true;
    }
    return false;
  };
  switch (e.kind) {
    case ExprKind::BoolOp: return list(e.as<ast::BoolOp>().values);
    case ExprKind::NamedExpr: return one(e.as<ast::NamedExpr>().target) || one(e.as<ast::NamedExpr>().value);
    case ExprKind::BinOp: return one(e.as<ast::BinOp>().left) || one(e.as<ast::BinOp>().right);
    case ExprKind::UnaryOp: return one(e.as<ast::UnaryOp>().operand);
    case ExprKind::IfExp: {
      auto& i = e.as<ast::IfExp>();
      return one(i.test) || one(i.body) || one(i.orelse);
    }
    case ExprKind::Dict: return list(e.as<ast::Dict>().keys) || list(e.as<ast::Dict>().values);
    case ExprKind::Set: return list(e.as<ast::Set>().elts);
    case ExprKind::List: return list(e.as<ast::List>().elts);
    case ExprKind::Tuple: return list(e.as<ast::Tuple>().elts);
    case ExprKind::Await: return one(e.as<ast::Await>().value);
    case ExprKind::Yield: return one(e.as<ast::Yield>().value);
    case ExprKind::YieldFrom: return one(e.as<ast::YieldFrom>().value);
    case ExprKind::Compare: return one(e.as<ast::Compare>().left) || list(e.as<ast::Compare>().comparators);
    case ExprKind::Call: {
      auto& c = e.as<ast::Call>();
      if (one(c.func) || list(c.args)) return true;
      for (const Keyword* k : c.keywords) {
        if (one(k->value)) return true;
      }
      return false;
    }
    case ExprKind::FormattedValue:
      return one(e.as<ast::FormattedValue>().value) || one(e.as<ast::FormattedValue>().format_spec);
    case ExprKind::Interpolation:
      return one(e.as<ast::Interpolation>().value) || one(e.as<ast::Interpolation>().format_spec);
    case ExprKind::JoinedStr: return list(e.as<ast::JoinedStr>().values);
    case ExprKind::TemplateStr: return list(e.as<ast::TemplateStr>().values);
    case ExprKind::Attribute: return one(e.as<ast::Attribute>().value);
    case ExprKind::Subscript: return one(e.as<ast::Subscript>().value) || one(e.as<ast::Subscript>().slice);
    case ExprKind::Starred: return one(e.as<ast::Starred>().value);
    case ExprKind::Slice: {
      auto& s = e.as<ast::Slice>();
      return one(s.lower) || one(s.upper) || one(s.step);
    }
    case ExprKind::Lambda:
    case ExprKind::ListComp:
    case ExprKind::SetComp:
    case ExprKind::DictComp:
    case ExprKind::GeneratorExp:
    case ExprKind::Constant:
    case ExprKind::Name: return false;
  }
  return false;
}

}  // namespace qm
