#pragma once
// The direct sub-expressions of an expression, in the order of the ast fields:
// every operand, element, key and value, condition, slice, f-string and t-string
// part and format spec, keyword value, comprehension element, target, iterable
// and condition, and a lambda's defaults, parameter annotations and body. A walk
// that treats lambdas or comprehensions specially tests the kind before calling
// this.

#include <type_traits>

#include "parser/ast/walk.hpp"

namespace qm {

// Calls f(child) for each present direct sub-expression of `e`. When f returns
// bool, the children after the first for which it returned true are passed
// over, and the result says whether it did; otherwise every child is visited.
template <class F>
auto for_each_child(const Expr& e, F&& f) {
  constexpr bool stops = std::is_same_v<std::invoke_result_t<F&, const Expr&>, bool>;
  // The tree walker's children of `e`, each handed to f instead of descended into.
  struct Children : TreeWalker<Children> {
    explicit Children(F& fn) : call(fn) {}
    void expr(const Expr& child) {
      if constexpr (stops) {
        found = found || call(child);
      } else {
        call(child);
      }
    }
    F& call;
    bool found = false;
  };
  Children children(f);
  children.walk_children(e);
  if constexpr (stops) return children.found;
}

}  // namespace qm
