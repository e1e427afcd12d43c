#pragma once
// Searches of a def's own scope: read-only walks of the tree walker over a
// def's body that stop at the first expression for which a test holds, and
// leave out code that runs in another scope. The compiler's checks ask what
// makes a def a generator or a coroutine; the docstring rules ask whether a
// body yields.
//
//   bool awaits = ScopeSearch(is_await, ScopeReach::RunsInScope).def(def);
//
// The walk recurses once per level of the tree: run it on the analysis
// threads' large stacks.

#include "parser/ast/parameters.hpp"
#include "parser/ast/walk.hpp"
#include "support/work_counter.hpp"

namespace qm {

// How far a search of a def's body reaches.
enum class ScopeReach {
  // What runs in the def's own scope, as the compiler counts it: a nested
  // definition or lambda contributes the parts that run where it stands
  // (decorators, defaults, annotations, bases and keywords), a generator
  // expression its first iterable, a type alias nothing.
  RunsInScope,
  // What is written in the body outside nested definitions: nested defs,
  // classes, lambdas and type aliases are left out whole, comprehensions and
  // generator expressions entered whole.
  WrittenInBody,
};

// Statements and expressions looked at by the searches.
extern WorkCounter SCOPE_SEARCH_STEPS;

// Whether `hit` holds for an expression of a def's own scope.
template <class Hit>
class ScopeSearch : public TreeWalker<ScopeSearch<Hit>> {
 public:
  ScopeSearch(Hit hit, ScopeReach reach) : hit_(hit), reach_(reach) {}

  // The def's own scope: its body (any other statement is searched itself).
  bool def(const Stmt& s) {
    if (const auto* d = s.get_if<ast::FunctionDef>()) return body(d->body);
    if (const auto* d = s.get_if<ast::AsyncFunctionDef>()) return body(d->body);
    stmt(s);
    return found_;
  }
  bool body(NodeList<Stmt*> statements) {
    this->stmts(statements);
    return found_;
  }

  void stmt(const Stmt& s) {
    if (found_) return;
    ++steps_;
    switch (s.kind) {
      case StmtKind::FunctionDef:
      case StmtKind::AsyncFunctionDef:
      case StmtKind::ClassDef:
        if (reach_ == ScopeReach::RunsInScope) header(s);
        return;
      case StmtKind::TypeAlias: return;
      default: this->walk_children(s); return;
    }
  }

  void expr(const Expr& e) {
    if (found_) return;
    ++steps_;
    if (hit_(e)) {
      found_ = true;
      return;
    }
    switch (e.kind) {
      case ExprKind::Lambda:
        if (reach_ == ScopeReach::RunsInScope) defaults(*e.as<ast::Lambda>().args);
        return;
      case ExprKind::GeneratorExp:
      case ExprKind::ListComp:
      case ExprKind::SetComp:
      case ExprKind::DictComp:
        if (reach_ == ScopeReach::RunsInScope) return inlined_parts(e);
        break;
      default: break;
    }
    this->walk_children(e);
  }

 private:
  // The parts of a comprehension that run in the scope: a generator
  // expression's first iterable; all of an inlined list, set or dict
  // comprehension, its clauses before its element.
  void inlined_parts(const Expr& e) {
    switch (e.kind) {
      case ExprKind::GeneratorExp: {
        const auto& gens = e.as<ast::GeneratorExp>().generators;
        if (!gens.empty()) expr(*gens[0]->iter);
        return;
      }
      case ExprKind::ListComp: elements(e.as<ast::ListComp>()); return;
      case ExprKind::SetComp: elements(e.as<ast::SetComp>()); return;
      case ExprKind::DictComp: {
        const auto& c = e.as<ast::DictComp>();
        generators(c.generators);
        expr(*c.key);
        expr(*c.value);
        return;
      }
      default: return;
    }
  }
  void generators(NodeList<Comprehension*> gens) {
    for (const Comprehension* g : gens) this->walk_children(*g);
  }
  template <class Comp>
  void elements(const Comp& c) {
    generators(c.generators);
    expr(*c.elt);
  }

  void defaults(const Arguments& a) {
    this->exprs(a.defaults);
    this->exprs(a.kw_defaults);
  }
  void annotations(const Arguments& a) {
    for_each_parameter(a, [&](const Arg& p) { this->opt_expr(p.annotation); });
  }

  // The parts of a nested definition that run in the scope it stands in.
  template <class Def>
  void function_header(const Def& d) {
    this->exprs(d.decorator_list);
    defaults(*d.args);
    annotations(*d.args);
    this->opt_expr(d.returns);
  }
  void header(const Stmt& s) {
    if (const auto* d = s.get_if<ast::FunctionDef>()) return function_header(*d);
    if (const auto* d = s.get_if<ast::AsyncFunctionDef>()) return function_header(*d);
    const auto& c = s.as<ast::ClassDef>();
    this->exprs(c.decorator_list);
    this->exprs(c.bases);
    for (const Keyword* k : c.keywords) expr(*k->value);
  }

  Hit hit_;
  ScopeReach reach_;
  bool found_ = false;
  WorkSteps steps_{SCOPE_SEARCH_STEPS};
};

inline bool is_yield(const Expr& e) { return e.kind == ExprKind::Yield || e.kind == ExprKind::YieldFrom; }

// Whether a def's body holds a yield or yield from of that def.
bool body_yields(NodeList<Stmt*> body, ScopeReach reach);

}  // namespace qm
