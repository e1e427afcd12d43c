#pragma once
// SharedWalk: several passes that look at every node, parents before children,
// in one descent of the tree walker instead of one each. A pass hands a visit
// object with `enter` overloads for the nodes it looks at (any of Stmt, Expr,
// Pattern, TypeParam, Arguments, Arg, Keyword, ExceptHandler, MatchCase,
// Comprehension, WithItem); each is called before the node's children are
// visited, the visits in the order given. A visit does not descend itself and
// does not depend on another visit's work.
//
//   CorrectnessVisit correctness(findings);
//   StyleVisit style{checker};
//   SharedWalk(correctness, style).stmts(module.body);
//
// The walk recurses once per level of the tree: run it on the analysis
// threads' large stacks.

#include <tuple>

#include "parser/ast/walk.hpp"

namespace qm {

template <class... Visits>
class SharedWalk : public TreeWalker<SharedWalk<Visits...>> {
 public:
  explicit SharedWalk(Visits&... visits) : visits_(visits...) {}

  void stmt(const Stmt& s) {
    enter(s);
    this->walk_children(s);
  }
  void expr(const Expr& e) {
    enter(e);
    this->walk_children(e);
  }
  void pattern(const Pattern& p) {
    enter(p);
    this->walk_children(p);
  }
  void type_param(const TypeParam& p) {
    enter(p);
    this->walk_children(p);
  }
  void arguments(const Arguments& a) {
    enter(a);
    this->walk_children(a);
  }
  void arg(const Arg& a) {
    enter(a);
    this->walk_children(a);
  }
  void keyword(const Keyword& k) {
    enter(k);
    this->walk_children(k);
  }
  void except_handler(const ExceptHandler& h) {
    enter(h);
    this->walk_children(h);
  }
  void match_case(const MatchCase& c) {
    enter(c);
    this->walk_children(c);
  }
  void comprehension(const Comprehension& c) {
    enter(c);
    this->walk_children(c);
  }
  void with_item(const WithItem& w) {
    enter(w);
    this->walk_children(w);
  }

 private:
  template <class Node>
  void enter(const Node& node) {
    std::apply([&](auto&... visit) { (enter_one(visit, node), ...); }, visits_);
  }
  template <class Visit, class Node>
  static void enter_one(Visit& visit, const Node& node) {
    if constexpr (requires { visit.enter(node); }) visit.enter(node);
  }

  std::tuple<Visits&...> visits_;
};

}  // namespace qm
