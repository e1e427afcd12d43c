#pragma once
// TreeWalker: the one recursive walk over a syntax tree. A pass derives from
// TreeWalker<Pass> and overrides the hooks of the nodes it cares about; each
// default hook visits the node's children (walk_children), so an override that
// wants the descent calls walk_children itself, before or after its own work,
// or leaves it out to stop there.
//
//   struct CountNames : TreeWalker<CountNames> {
//     int names = 0;
//     void expr(const Expr& e) { names += e.is<ast::Name>(); walk_children(e); }
//   };
//   CountNames c; c.stmts(module.body);
//
// Children are visited in the field order of the node (the order of Python's
// ast module). Hooks: stmt, expr, pattern, type_param, arguments (a def's or a
// lambda's parameters), arg, keyword, except_handler, match_case, comprehension,
// with_item. The walk recurses once per level of the tree: run it on the
// analysis threads' large stacks.

#include "parser/ast/node.hpp"
#include "parser/ast/tree_fields.hpp"

namespace qm {

// For a visitor of tree_fields.hpp that looks for the children of a node: the
// fields that hold no node (names, operators, constants, positions, aliases)
// are passed over.
struct LeafFieldsPassedOver {
  void aliases(std::string_view, NodeList<Alias*>) {}
  void ident(std::string_view, const SmallStr&) {}
  void opt_ident(std::string_view, const std::optional<SmallStr>&) {}
  void idents(std::string_view, NodeList<SmallStr>) {}
  void opt_text(std::string_view, OptText) {}
  void constant(std::string_view, const ConstantValue&) {}
  void integer(std::string_view, std::int64_t) {}
  template <class Operator>
  void op(std::string_view, Operator) {}
  void ops(std::string_view, NodeList<CmpOperator>) {}
  void context(std::string_view, ExprContext) {}
  void u_prefix(std::string_view, bool) {}
  void position(std::string_view, const Loc&) {}
};

template <class Derived>
class TreeWalker {
 public:
  // Default hooks: descend.
  void stmt(const Stmt& s) { walk_children(s); }
  void expr(const Expr& e) { walk_children(e); }
  void pattern(const Pattern& p) { walk_children(p); }
  void type_param(const TypeParam& p) { walk_children(p); }
  void arguments(const Arguments& a) { walk_children(a); }
  void arg(const Arg& a) { walk_children(a); }
  void keyword(const Keyword& k) { walk_children(k); }
  void except_handler(const ExceptHandler& h) { walk_children(h); }
  void match_case(const MatchCase& c) { walk_children(c); }
  void comprehension(const Comprehension& c) { walk_children(c); }
  void with_item(const WithItem& w) { walk_children(w); }

  // Visits each element of a list with its hook; null elements (absent keys
  // and defaults) are skipped.
  void stmts(NodeList<Stmt*> list) {
    for (const Stmt* s : list) self().stmt(*s);
  }
  void exprs(NodeList<Expr*> list) {
    for (const Expr* e : list)
      if (e != nullptr) self().expr(*e);
  }
  void opt_expr(const Expr* e) {
    if (e != nullptr) self().expr(*e);
  }

  // The children in field order (tree_fields.hpp); the fields that hold no
  // node (names, operators, constants...) are passed over. The switch is written
  // here rather than through visit() so that each kind's fields are inlined
  // into the one walk function of the family.
#define QM_WALK_CASE_(Family, kind, type) \
  case Family##Kind::kind:                \
    children_of(static_cast<const ast::type&>(node)); \
    return;
  void walk_children(const Stmt& node) {
#define QM_CASE_(kind, type, text) QM_WALK_CASE_(Stmt, kind, type)
    switch (node.kind) { QM_STMT_KINDS(QM_CASE_) }
#undef QM_CASE_
  }
  void walk_children(const Expr& node) {
#define QM_CASE_(kind, type, text) QM_WALK_CASE_(Expr, kind, type)
    switch (node.kind) { QM_EXPR_KINDS(QM_CASE_) }
#undef QM_CASE_
  }
  void walk_children(const Pattern& node) {
#define QM_CASE_(kind, type, text) QM_WALK_CASE_(Pattern, kind, type)
    switch (node.kind) { QM_PATTERN_KINDS(QM_CASE_) }
#undef QM_CASE_
  }
  void walk_children(const TypeParam& node) {
#define QM_CASE_(kind, type, text) QM_WALK_CASE_(TypeParam, kind, type)
    switch (node.kind) { QM_TYPE_PARAM_KINDS(QM_CASE_) }
#undef QM_CASE_
  }
#undef QM_WALK_CASE_
  // Parameters in field order (posonlyargs, args, vararg, kwonlyargs, kw_defaults,
  // kwarg, defaults); each parameter's hook visits its annotation.
  void walk_children(const Arguments& a) { children_of(a); }
  void walk_children(const Arg& a) { children_of(a); }
  void walk_children(const Keyword& k) { children_of(k); }
  void walk_children(const ExceptHandler& h) { children_of(h); }
  void walk_children(const MatchCase& c) { children_of(c); }
  void walk_children(const Comprehension& c) { children_of(c); }
  void walk_children(const WithItem& w) { children_of(w); }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }

  // Receives the fields of one node from visit_fields and hands each child to
  // its hook (lists of statements and expressions through this class's stmts
  // and exprs). A required child is never null in a parsed tree.
  struct ChildHooks : LeafFieldsPassedOver {
    TreeWalker& w;
    Derived& d;
    void expr(std::string_view, const Expr* e) { d.expr(*e); }
    void opt_expr(std::string_view, const Expr* e) {
      if (e != nullptr) d.expr(*e);
    }
    void exprs(std::string_view, NodeList<Expr*> list) { w.exprs(list); }
    void opt_exprs(std::string_view, NodeList<Expr*> list) { w.exprs(list); }
    void stmts(std::string_view, NodeList<Stmt*> list) { w.stmts(list); }
    void pattern(std::string_view, const Pattern* p) { d.pattern(*p); }
    void opt_pattern(std::string_view, const Pattern* p) {
      if (p != nullptr) d.pattern(*p);
    }
    void patterns(std::string_view, NodeList<Pattern*> list) {
      for (const Pattern* p : list) d.pattern(*p);
    }
    void type_params(std::string_view, NodeList<TypeParam*> list) {
      for (const TypeParam* p : list) d.type_param(*p);
    }
    void keywords(std::string_view, NodeList<Keyword*> list) {
      for (const Keyword* k : list) d.keyword(*k);
    }
    void opt_arg(std::string_view, const Arg* a) {
      if (a != nullptr) d.arg(*a);
    }
    void args(std::string_view, NodeList<Arg*> list) {
      for (const Arg* a : list) d.arg(*a);
    }
    void arguments(std::string_view, const Arguments* a) { d.arguments(*a); }
    void comprehensions(std::string_view, NodeList<Comprehension*> list) {
      for (const Comprehension* c : list) d.comprehension(*c);
    }
    void with_items(std::string_view, NodeList<WithItem*> list) {
      for (const WithItem* w : list) d.with_item(*w);
    }
    void handlers(std::string_view, NodeList<ExceptHandler*> list) {
      for (const ExceptHandler* h : list) d.except_handler(*h);
    }
    void cases(std::string_view, NodeList<MatchCase*> list) {
      for (const MatchCase* c : list) d.match_case(*c);
    }
  };

  template <class Node>
  void children_of(const Node& node) {
    ChildHooks hooks{{}, *this, self()};
    visit_fields(hooks, node);
  }
};

}  // namespace qm
