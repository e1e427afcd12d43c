#pragma once
// A walk over every statement and expression of a syntax tree, parents before
// children, children in field order: the tree walker (parser/ast/walk.hpp)
// behind two virtual hooks, for passes that only look at statements and
// expressions.
//
// The walk recurses once per level of the tree, so it runs on the analysis
// threads' large stacks like every other walker of the tree.

#include "parser/ast/node.hpp"

namespace qm {

class TreeVisitor {
 public:
  virtual ~TreeVisitor() = default;
  // Called for each statement before its parts are walked.
  virtual void on_stmt(const Stmt&) {}
  // Called for each expression before its children are walked.
  virtual void on_expr(const Expr&) {}

  void walk_body(NodeList<Stmt*> body);
  void walk_stmt(const Stmt& stmt);
  // A null expression (an absent optional child) is passed over.
  void walk_expr(const Expr* expr);
};

}  // namespace qm
