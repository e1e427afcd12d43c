// The yield and await searches: read-only walks that stop at the first hit and
// leave out code that runs in another scope.

#include "parser/ast/child_expressions.hpp"
#include "parser/compile/compile_checks.hpp"

namespace qm {

namespace {

WorkCounter COMPILE_SEARCH_STEPS("compile search steps");

// ---------------------------------------------------------------- scope search
// Whether `hit` holds for an expression of a def's own scope: its body, where
// nested definitions, lambdas and generator expressions contribute the parts
// that run where they stand (decorators, defaults, annotations, bases and
// keywords; a generator expression's first iterable), and type aliases and
// type parameters nothing (they run in scopes of their own).
template <class Hit>
struct ScopeSearch {
  Hit hit;
  WorkSteps steps{COMPILE_SEARCH_STEPS};  // expressions and statements looked at

  bool expr(const Expr* e) { return e != nullptr && expr(*e); }
  bool exprs(const NodeList<Expr*>& list) {
    for (const Expr* e : list) {
      if (expr(e)) return true;
    }
    return false;
  }
  bool generators(const NodeList<Comprehension*>& gens) {
    for (const Comprehension* g : gens) {
      if (expr(g->target) || expr(g->iter) || exprs(g->ifs)) return true;
    }
    return false;
  }

  bool expr(const Expr& e) {
    ++steps;
    if (hit(e)) return true;
    switch (e.kind) {
      case ExprKind::Lambda: return defaults(*e.as<ast::Lambda>().args);
      case ExprKind::GeneratorExp: {
        auto& gens = e.as<ast::GeneratorExp>().generators;
        return !gens.empty() && expr(gens[0]->iter);
      }
      case ExprKind::ListComp: {
        auto& c = e.as<ast::ListComp>();
        return generators(c.generators) || expr(c.elt);
      }
      case ExprKind::SetComp: {
        auto& c = e.as<ast::SetComp>();
        return generators(c.generators) || expr(c.elt);
      }
      case ExprKind::DictComp: {
        auto& c = e.as<ast::DictComp>();
        return generators(c.generators) || expr(c.key) || expr(c.value);
      }
      default: return for_each_child(e, [&](const Expr& child) { return expr(child); });
    }
  }

  bool defaults(const Arguments& a) { return exprs(a.defaults) || exprs(a.kw_defaults); }

  bool annotations(const Arguments& a) {
    auto each = [&](const NodeList<Arg*>& list) {
      for (const Arg* p : list) {
        if (expr(p->annotation)) return true;
      }
      return false;
    };
    return each(a.posonlyargs) || each(a.args) || (a.vararg && expr(a.vararg->annotation)) || each(a.kwonlyargs) ||
           (a.kwarg && expr(a.kwarg->annotation));
  }

  bool pattern(const Pattern& p) {
    switch (p.kind) {
      case PatternKind::MatchValue: return expr(p.as<ast::MatchValue>().value);
      case PatternKind::MatchSingleton:
      case PatternKind::MatchStar: return false;
      case PatternKind::MatchSequence: return patterns(p.as<ast::MatchSequence>().patterns);
      case PatternKind::MatchMapping: {
        auto& m = p.as<ast::MatchMapping>();
        return exprs(m.keys) || patterns(m.patterns);
      }
      case PatternKind::MatchClass: {
        auto& c = p.as<ast::MatchClass>();
        return expr(c.cls) || patterns(c.patterns) || patterns(c.kwd_patterns);
      }
      case PatternKind::MatchAs: {
        auto* sub = p.as<ast::MatchAs>().pattern;
        return sub != nullptr && pattern(*sub);
      }
      case PatternKind::MatchOr: return patterns(p.as<ast::MatchOr>().patterns);
    }
    return false;
  }
  bool patterns(const NodeList<Pattern*>& list) {
    for (const Pattern* p : list) {
      if (pattern(*p)) return true;
    }
    return false;
  }

  bool stmts(const NodeList<Stmt*>& list) {
    for (const Stmt* s : list) {
      if (stmt(*s)) return true;
    }
    return false;
  }

  bool handlers(const NodeList<ExceptHandler*>& list) {
    for (const ExceptHandler* h : list) {
      if (expr(h->type) || stmts(h->body)) return true;
    }
    return false;
  }

  // The parts of a nested definition that run in the scope it stands in.
  bool header(const Stmt& s) {
    return visit(s, [&](const auto& d) {
      if constexpr (requires { d.returns; }) {
        return exprs(d.decorator_list) || defaults(*d.args) || annotations(*d.args) || expr(d.returns);
      } else if constexpr (requires { d.bases; }) {
        if (exprs(d.decorator_list) || exprs(d.bases)) return true;
        for (const Keyword* k : d.keywords) {
          if (expr(k->value)) return true;
        }
        return false;
      } else {
        return false;
      }
    });
  }

  bool stmt(const Stmt& s) {
    ++steps;
    switch (s.kind) {
      case StmtKind::FunctionDef:
      case StmtKind::AsyncFunctionDef:
      case StmtKind::ClassDef: return header(s);
      case StmtKind::Return: return expr(s.as<ast::Return>().value);
      case StmtKind::Delete: return exprs(s.as<ast::Delete>().targets);
      case StmtKind::Assign: {
        auto& a = s.as<ast::Assign>();
        return exprs(a.targets) || expr(a.value);
      }
      case StmtKind::TypeAlias: return false;
      case StmtKind::AugAssign: {
        auto& a = s.as<ast::AugAssign>();
        return expr(a.target) || expr(a.value);
      }
      case StmtKind::AnnAssign: {
        auto& a = s.as<ast::AnnAssign>();
        return expr(a.target) || expr(a.annotation) || expr(a.value);
      }
      case StmtKind::For: {
        auto& f = s.as<ast::For>();
        return expr(f.target) || expr(f.iter) || stmts(f.body) || stmts(f.orelse);
      }
      case StmtKind::AsyncFor: {
        auto& f = s.as<ast::AsyncFor>();
        return expr(f.target) || expr(f.iter) || stmts(f.body) || stmts(f.orelse);
      }
      case StmtKind::While: {
        auto& w = s.as<ast::While>();
        return expr(w.test) || stmts(w.body) || stmts(w.orelse);
      }
      case StmtKind::If: {
        auto& i = s.as<ast::If>();
        return expr(i.test) || stmts(i.body) || stmts(i.orelse);
      }
      case StmtKind::With:
      case StmtKind::AsyncWith: {
        auto& items = s.kind == StmtKind::With ? s.as<ast::With>().items : s.as<ast::AsyncWith>().items;
        for (const WithItem* w : items) {
          if (expr(w->context_expr) || expr(w->optional_vars)) return true;
        }
        return stmts(s.kind == StmtKind::With ? s.as<ast::With>().body : s.as<ast::AsyncWith>().body);
      }
      case StmtKind::Match: {
        auto& m = s.as<ast::Match>();
        if (expr(m.subject)) return true;
        for (const MatchCase* c : m.cases) {
          if (pattern(*c->pattern) || expr(c->guard) || stmts(c->body)) return true;
        }
        return false;
      }
      case StmtKind::Raise: {
        auto& r = s.as<ast::Raise>();
        return expr(r.exc) || expr(r.cause);
      }
      case StmtKind::Try: {
        auto& t = s.as<ast::Try>();
        return stmts(t.body) || handlers(t.handlers) || stmts(t.orelse) || stmts(t.finalbody);
      }
      case StmtKind::TryStar: {
        auto& t = s.as<ast::TryStar>();
        return stmts(t.body) || handlers(t.handlers) || stmts(t.orelse) || stmts(t.finalbody);
      }
      case StmtKind::Assert: {
        auto& a = s.as<ast::Assert>();
        return expr(a.test) || expr(a.msg);
      }
      case StmtKind::Expr: return expr(s.as<ast::ExprStmt>().value);
      default: return false;
    }
  }

  // The def's own scope: its body.
  bool def(const Stmt& s) {
    return visit(s, [&](const auto& d) {
      if constexpr (requires { d.returns; }) {
        return stmts(d.body);
      } else {
        return stmt(s);
      }
    });
  }
};

bool any_await(const NodeList<Expr*>& list) {
  for (const Expr* e : list) {
    if (e != nullptr && contains_await(*e)) return true;
  }
  return false;
}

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

template <class Comp>
bool comprehension_awaits(const Comp& c) {
  return comprehension_is_async(c) || (!c.generators.empty() && contains_await(*c.generators[0]->iter));
}

}  // namespace

bool contains_yield(const Stmt& def) {
  auto is_yield = [](const Expr& e) { return e.kind == ExprKind::Yield || e.kind == ExprKind::YieldFrom; };
  return ScopeSearch<decltype(is_yield)>{is_yield}.def(def);
}

bool awaits_in_own_scope(const Stmt& def) {
  auto awaits = [](const Expr& e) { return e.kind == ExprKind::Await || is_async_comprehension(e); };
  return ScopeSearch<decltype(awaits)>{awaits}.def(def);
}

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

bool is_async_comprehension(const Expr& e) {
  switch (e.kind) {
    case ExprKind::ListComp: return comprehension_is_async(e.as<ast::ListComp>());
    case ExprKind::SetComp: return comprehension_is_async(e.as<ast::SetComp>());
    case ExprKind::DictComp: return comprehension_is_async(e.as<ast::DictComp>());
    default: return false;
  }
}

}  // namespace qm
