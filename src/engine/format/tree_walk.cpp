/*
 * Adapts the tree walker to TreeVisitor's virtual hooks. Each entry point builds a temporary
 * HookWalk over the visitor, which calls on_stmt or on_expr on a node before walking its children.
 */
#include "engine/format/tree_walk.hpp"

#include "parser/ast/walk.hpp"

namespace qm {
namespace {

class HookWalk : public TreeWalker<HookWalk> {
 public:
  // Holds only a reference to the visitor, so each walk lives just for the call that creates it.
  explicit HookWalk(TreeVisitor& visitor) : visitor_(visitor) {}
  void stmt(const Stmt& s) {
    visitor_.on_stmt(s);
    walk_children(s);
  }
  void expr(const Expr& e) {
    visitor_.on_expr(e);
    walk_children(e);
  }

 private:
  TreeVisitor& visitor_;
};

}  // namespace

void TreeVisitor::walk_body(NodeList<Stmt*> body) { HookWalk(*this).stmts(body); }

void TreeVisitor::walk_stmt(const Stmt& stmt) { HookWalk(*this).stmt(stmt); }

void TreeVisitor::walk_expr(const Expr* expr) { HookWalk(*this).opt_expr(expr); }

}  // namespace qm
