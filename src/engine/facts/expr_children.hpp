#pragma once
// The direct sub-expressions of an expression, in the order of the ast fields:
// every operand, element, key and value, condition, slice, f-string and t-string
// part and format spec, comprehension element, target, iterable and condition,
// and a lambda's defaults, parameter annotations and body. A walk that treats
// lambdas or comprehensions specially tests the kind before calling this.

#include "parser/ast/walk.hpp"

namespace qm {

template <class F>
void for_each_child(const Expr& e, F&& f) {
  // The tree walker's children of `e`, each handed to f instead of descended into.
  struct Children : TreeWalker<Children> {
    explicit Children(F& fn) : call(fn) {}
    void expr(const Expr& child) { call(child); }
    F& call;
  };
  Children children(f);
  children.walk_children(e);
}

}  // namespace qm
