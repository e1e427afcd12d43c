// The yield and await searches: read-only walks that stop at the first hit and
// leave out code that runs in another scope.

#include "parser/ast/scope_search.hpp"
#include "parser/ast/child_expressions.hpp"
#include "parser/compile/compile_checks.hpp"

namespace qm {

namespace {

// True when any non-null expression of the list contains an await; null entries are skipped, and
// an empty list gives false.
bool any_await(const NodeList<Expr*>& list) {
  for (const Expr* e : list) {
    if (e != nullptr && contains_await(*e)) return true;
  }
  return false;
}

// A comprehension counts as async when any clause is `async for`, or an await sits in a target, a
// filter, the element (key and value for a dict), or the iterable of any clause after the first.
// The first clause's iterable is left out here, and comprehension_awaits adds it separately.
template <class Comp>
bool comprehension_is_async(const Comp& c) {
  for (const Comprehension* g : c.generators) {
    if (g->is_async) return true;
  }
  std::size_t i = 0;
  for (const Comprehension* g : c.generators) {
    if (contains_await(*g->target) || (i > 0 && contains_await(*g->iter)) || any_await(g->ifs)) return true;
    ++i;
  }
  if constexpr (requires { c.key; }) {
    return contains_await(*c.key) || contains_await(*c.value);
  } else {
    return contains_await(*c.elt);
  }
}

// An await in the first iterable still counts for the code around the comprehension, so it joins
// the async test; the empty check keeps generators[0] in range.
template <class Comp>
bool comprehension_awaits(const Comp& c) {
  return comprehension_is_async(c) || (!c.generators.empty() && contains_await(*c.generators[0]->iter));
}

}  // namespace

bool contains_yield(const Stmt& def) { return ScopeSearch(is_yield, ScopeReach::RunsInScope).def(def); }

bool awaits_in_own_scope(const Stmt& def) {
  auto awaits = [](const Expr& e) { return e.kind == ExprKind::Await || is_async_comprehension(e); };
  return ScopeSearch(awaits, ScopeReach::RunsInScope).def(def);
}

// Lambdas and generator expressions return false without looking inside. List, set and dict
// comprehensions go through comprehension_awaits, and every other kind asks the same question of
// its child expressions.
bool contains_await(const Expr& e) {
  switch (e.kind) {
    case ExprKind::Await: return true;
    case ExprKind::Lambda:
    case ExprKind::GeneratorExp: return false;
    case ExprKind::ListComp: return comprehension_awaits(e.as<ast::ListComp>());
    case ExprKind::SetComp: return comprehension_awaits(e.as<ast::SetComp>());
    case ExprKind::DictComp: return comprehension_awaits(e.as<ast::DictComp>());
    default: return for_each_child(e, [](const Expr& child) { return contains_await(child); });
  }
}

// Only list, set and dict comprehensions can be reported here; a generator expression never is.
bool is_async_comprehension(const Expr& e) {
  switch (e.kind) {
    case ExprKind::ListComp: return comprehension_is_async(e.as<ast::ListComp>());
    case ExprKind::SetComp: return comprehension_is_async(e.as<ast::SetComp>());
    case ExprKind::DictComp: return comprehension_is_async(e.as<ast::DictComp>());
    default: return false;
  }
}

}  // namespace qm
