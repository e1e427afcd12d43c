#pragma once
// The direct sub-expressions of an expression, in field order, for the walks
// that treat most kinds alike. Lambdas and comprehensions have scopes of their
// own and are left to the caller: for them no child is visited.

#include "parser/ast/walk.hpp"

namespace qm {

// Calls f(child) for each present direct sub-expression until f returns true;
// gives whether it did.
template <class F>
bool for_each_child(const Expr& e, F&& f) {
  switch (e.kind) {
    case ExprKind::Lambda:
    case ExprKind::ListComp:
    case ExprKind::SetComp:
    case ExprKind::DictComp:
    case ExprKind::GeneratorExp: return false;
    default: break;
  }
  // The tree walker's children of `e`, each handed to f instead of descended
  // into; once f has returned true the remaining children are passed over.
  struct Children : TreeWalker<Children> {
    explicit Children(F& fn) : call(fn) {}
    void expr(const Expr& child) { found = found || call(child); }
    F& call;
    bool found = false;
  };
  Children children(f);
  children.walk_children(e);
  return children.found;
}

}  // namespace qm
