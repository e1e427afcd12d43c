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

namespace child_expressions_detail {

// Hands each present expression among the fields it is given to f, looking
// into the records of an expression (keywords, parameters, comprehension
// clauses) for theirs; with `stops`, no call follows one that returned true.
template <class F, bool stops>
struct ChildCalls : LeafFieldsPassedOver {
  F& f;
  bool found = false;

  void one(const Expr* e) {
    if constexpr (stops) {
      found = found || f(*e);
    } else {
      f(*e);
    }
  }
  void expr(std::string_view, const Expr* e) { one(e); }
  void opt_expr(std::string_view, const Expr* e) {
    if (e != nullptr) one(e);
  }
  void exprs(std::string_view, NodeList<Expr*> list) {
    for (const Expr* e : list)
      if (e != nullptr) one(e);
  }
  void opt_exprs(std::string_view name, NodeList<Expr*> list) { exprs(name, list); }
  void keywords(std::string_view, NodeList<Keyword*> list) {
    for (const Keyword* k : list) visit_fields(*this, *k);
  }
  void opt_arg(std::string_view, const Arg* a) {
    if (a != nullptr) visit_fields(*this, *a);
  }
  void args(std::string_view, NodeList<Arg*> list) {
    for (const Arg* a : list) visit_fields(*this, *a);
  }
  void arguments(std::string_view, const Arguments* a) { visit_fields(*this, *a); }
  void comprehensions(std::string_view, NodeList<Comprehension*> list) {
    for (const Comprehension* c : list) visit_fields(*this, *c);
  }
};

}  // namespace child_expressions_detail

// Calls f(child) for each present direct sub-expression of `e`. When f returns
// bool, the children after the first for which it returned true are passed
// over, and the result says whether it did; otherwise every child is visited.
template <class F>
auto for_each_child(const Expr& e, F&& f) {
  constexpr bool stops = std::is_same_v<std::invoke_result_t<F&, const Expr&>, bool>;
  child_expressions_detail::ChildCalls<std::remove_reference_t<F>, stops> calls{{}, f};
  switch (e.kind) {
#define QM_CASE_(kind, type, text) \
  case ExprKind::kind:             \
    visit_fields(calls, static_cast<const ast::type&>(e)); \
    break;
    QM_EXPR_KINDS(QM_CASE_)
#undef QM_CASE_
  }
  if constexpr (stops) return calls.found;
}

}  // namespace qm
