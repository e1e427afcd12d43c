#pragma once
// A walk over every statement and expression of a syntax tree, parents before
// children, children in field order: nested bodies, decorators, parameter
// annotations and defaults, return annotations, class bases and keywords,
// type-parameter bounds and defaults, with items, handler types, match
// subjects, the expressions inside patterns, guards, and inside expressions
// every child (lambda parameters and bodies, comprehension parts, slices, the
// values and format specifiers of f-strings and t-strings).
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

 private:
  void walk_exprs(NodeList<Expr*> exprs);
  void walk_arguments(const Arguments* arguments);
  void walk_type_params(NodeList<TypeParam*> params);
  void walk_pattern(const Pattern* pattern);
  void walk_comprehensions(NodeList<Comprehension*> generators);
};

}  // namespace qm
