/*
 * Collects a module's name bindings, each tagged with the kind of scope it lands in. ScopeBuilder
 * keeps every scope it opens in a vector, with current_ naming the one being filled. Its hooks
 * either bind names in the current scope or open a child scope for a def, class, lambda or
 * comprehension and walk inside it. Each scope keeps only the earliest binding of a name. A name
 * declared global or nonlocal in a def body is dropped from that def's scope, and walrus targets
 * skip out of comprehension scopes. collect_bindings walks the statements, then returns every
 * scope's bindings in one list sorted by position.
 */
#include "engine/facts/bindings.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "engine/facts/definitions.hpp"
#include "parser/ast/parameters.hpp"
#include "parser/ast/walk.hpp"
#include "support/work_counter.hpp"

namespace qm {

namespace {

// Statements and expressions visited, bindings placed, scopes climbed.
WorkCounter BINDING_FACT_STEPS("binding fact steps");

// parent indexes scopes_; only the module scope has none.
struct BindingScope {
  std::optional<std::size_t> parent;
  std::unordered_set<std::string_view> declared;  // global and nonlocal names of a def body
  // One binding per name per scope: the earliest by (line, column).
  std::unordered_map<std::string_view, Binding> bindings;
  BindingScopeKind kind;
};

// The global and nonlocal names of a def body: its statements and those of
// its nested blocks, not those of nested defs and classes.
struct DeclaredNames : TreeWalker<DeclaredNames> {
  std::unordered_set<std::string_view> names;

  // Nested blocks such as if, for and try are descended, so a global inside them still counts for
  // the def.
  void stmt(const Stmt& s) {
    switch (s.kind) {
      case StmtKind::Global:
        for (const SmallStr& n : s.as<ast::Global>().names) names.insert(n.as_str());
        return;
      case StmtKind::Nonlocal:
        for (const SmallStr& n : s.as<ast::Nonlocal>().names) names.insert(n.as_str());
        return;
      case StmtKind::FunctionDef:
      case StmtKind::AsyncFunctionDef:
      case StmtKind::ClassDef: return;
      default: walk_children(s); return;
    }
  }
  // Expressions hold no statements.
  void expr(const Expr&) {}
  void pattern(const Pattern&) {}
};

// The scopes and their bindings: a walk of the tree walker whose hooks open a
// scope for each def, class, lambda and comprehension and bind the names each
// node binds; the other nodes are descended into in field order.
class ScopeBuilder : public TreeWalker<ScopeBuilder> {
 public:
  // Scope 0 is the module, and current_ starts there.
  explicit ScopeBuilder(const SourceFile& source) : source_(source) {
    scopes_.push_back({std::nullopt, {}, {}, BindingScopeKind::Module});
  }

  void stmt(const Stmt& s);
  void expr(const Expr& e);
  void except_handler(const ExceptHandler& h);
  std::vector<Binding> flatten_bindings();

 private:
  void add_binding(std::size_t scope, Binding b);
  void bind(std::string_view name, Position at, BindingKind kind, const Expr* value = nullptr,
            std::string_view detail = {}) {
    // add_binding sets scope_kind from the scope that receives the binding, so the Module value
    // given here is overwritten.
    add_binding(current_, Binding{name, detail, at.line, at.column, value, kind, BindingScopeKind::Module});
  }
  template <class F>
  void open_scope(BindingScopeKind kind, std::unordered_set<std::string_view> declared, F&& inside) {
    // Scopes are never removed: the child stays in scopes_ for flatten_bindings, and current_ goes
    // back to the enclosing scope once inside() returns.
    const std::size_t saved = current_;
    scopes_.push_back({saved, std::move(declared), {}, kind});
    current_ = scopes_.size() - 1;
    inside();
    current_ = saved;
  }
  void visit_assignment(NodeList<Expr*> targets, const Expr* value, const Expr* annotation, bool walrus);
  void visit_assignment_one(const Expr& target, const Expr* value, const Expr* annotation, bool walrus);
  void bind_parameters(const Arguments& args);
  void visit_defaults(const Arguments& a) {
    exprs(a.defaults);
    exprs(a.kw_defaults);
  }
  template <class Comp>
  void visit_comprehension(const Comp& c, const Expr* first, const Expr* second);
  Position pos(const Loc& loc) const { return source_.position(loc.line, loc.col); }

  std::vector<BindingScope> scopes_;
  const SourceFile& source_;
  std::size_t current_ = 0;
  WorkSteps steps_{BINDING_FACT_STEPS};
};

void ScopeBuilder::add_binding(std::size_t index, Binding b) {
  ++steps_;
  BindingScope& scope = scopes_[index];
  // A declared name is dropped here, not passed to an outer scope.
  if (scope.declared.contains(b.name)) return;
  b.scope_kind = scope.kind;
  auto [it, inserted] = scope.bindings.try_emplace(b.name, b);
  // Walk order is not position order, because values are visited before their targets. In "x = (x
  // := 1)" the walrus x is found first, but the target x at the earlier column replaces it.
  if (!inserted && std::pair(b.line, b.column) < std::pair(it->second.line, it->second.column))
    it->second = b;
}

void ScopeBuilder::stmt(const Stmt& s) {
  ++steps_;
  switch (s.kind) {
    case StmtKind::FunctionDef:
    case StmtKind::AsyncFunctionDef: {
      const FunctionFact def{&s, false};
      // Decorators and defaults are visited in the enclosing scope before the def's scope opens,
      // then the def name is bound there too.
      for (const Expr* d : def.decorators()) expr(*d);
      visit_defaults(def.args());
      bind(def.name(), source_.name_position(s.loc.line, s.loc.col, def.name()), BindingKind::Function);
      DeclaredNames declared;
      // The global and nonlocal names are gathered before the body is walked, so even a binding
      // that comes before its global statement is dropped.
      declared.stmts(def.body());
      open_scope(BindingScopeKind::Function, std::move(declared.names), [&] {
        bind_parameters(def.args());
        stmts(def.body());
      });
      return;
    }
    case StmtKind::ClassDef: {
      auto& c = s.as<ast::ClassDef>();
      // Decorators, bases and keywords are visited in the enclosing scope; only the body is walked
      // inside the class scope.
      for (const Expr* d : c.decorator_list) expr(*d);
      for (const Expr* b : c.bases) expr(*b);
      for (const Keyword* k : c.keywords) expr(*k->value);
      bind(c.name.as_str(), source_.name_position(s.loc.line, s.loc.col, c.name.as_str()),
           BindingKind::Class);
      open_scope(BindingScopeKind::Class, {}, [&] { stmts(c.body); });
      return;
    }
    case StmtKind::Assign: {
      auto& a = s.as<ast::Assign>();
      visit_assignment(a.targets, a.value, nullptr, false);
      return;
    }
    case StmtKind::AnnAssign: {
      auto& a = s.as<ast::AnnAssign>();
      visit_assignment_one(*a.target, a.value, a.annotation, false);
      return;
    }
    case StmtKind::Import:
    case StmtKind::ImportFrom: {
      auto names = s.kind == StmtKind::Import ? s.as<ast::Import>().names : s.as<ast::ImportFrom>().names;
      for (const Alias* a : names) {
        const std::string_view full = a->name.as_str();
        // A star import is given no binding.
        if (full == "*") continue;
        // Without an alias, "import a.b.c" binds the first component "a"; with "as ab" it binds
        // "ab". detail holds the first component either way.
        const std::string_view first = full.substr(0, full.find('.'));
        bind(a->asname ? a->asname->as_str() : first, pos(a->loc), BindingKind::Import, nullptr, first);
      }
      return;
    }
    default:
      // Every other statement: its expressions, then its blocks.
      walk_children(s);
      return;
  }
}

void ScopeBuilder::except_handler(const ExceptHandler& h) {
  // The handler's name is bound at the handler's own position, in the current scope.
  if (h.name) bind(h.name->as_str(), pos(h.loc), BindingKind::ExceptionName);
  walk_children(h);
}

template <class Comp>
void ScopeBuilder::visit_comprehension(const Comp& c, const Expr* first, const Expr* second) {
  // Only the first iterable is visited in the enclosing scope. Later iterables, all targets and
  // conditions, and the element part(s) are visited inside the comprehension scope.
  if (!c.generators.empty()) expr(*c.generators[0]->iter);
  open_scope(BindingScopeKind::Comprehension, {}, [&] {
    bool first_generator = true;
    for (const Comprehension* g : c.generators) {
      if (!first_generator) expr(*g->iter);
      first_generator = false;
      expr(*g->target);
      for (const Expr* cond : g->ifs) expr(*cond);
    }
    // The element is visited after every clause, so its names are found last.
    expr(*first);
    opt_expr(second);
  });
}

void ScopeBuilder::expr(const Expr& e) {
  ++steps_;
  switch (e.kind) {
    case ExprKind::Name:
      // Only Store names bind; loads and deletes are ignored.
      if (e.ctx == ExprContext::Store) bind(e.as<ast::Name>().id.as_str(), pos(e.loc), BindingKind::Variable);
      return;
    case ExprKind::NamedExpr: {
      auto& n = e.as<ast::NamedExpr>();
      visit_assignment_one(*n.target, n.value, nullptr, true);
      return;
    }
    case ExprKind::Lambda: {
      auto& l = e.as<ast::Lambda>();
      visit_defaults(*l.args);
      open_scope(BindingScopeKind::Lambda, {}, [&] {
        bind_parameters(*l.args);
        expr(*l.body);
      });
      return;
    }
    case ExprKind::ListComp:
      visit_comprehension(e.as<ast::ListComp>(), e.as<ast::ListComp>().elt, nullptr);
      return;
    case ExprKind::SetComp:
      visit_comprehension(e.as<ast::SetComp>(), e.as<ast::SetComp>().elt, nullptr);
      return;
    case ExprKind::GeneratorExp:
      visit_comprehension(e.as<ast::GeneratorExp>(), e.as<ast::GeneratorExp>().elt, nullptr);
      return;
    case ExprKind::DictComp:
      visit_comprehension(e.as<ast::DictComp>(), e.as<ast::DictComp>().key, e.as<ast::DictComp>().value);
      return;
    default:
      // Every other kind visits its operands in field order.
      walk_children(e);
      return;
  }
}

void ScopeBuilder::visit_assignment(NodeList<Expr*> targets, const Expr* value, const Expr* annotation,
                                    bool walrus) {
  // A single target goes through visit_assignment_one, which records the assigned value for a
  // plain name. In "a = b = v" each target is bound with no value.
  if (targets.size() == 1) {
    visit_assignment_one(*targets[0], value, annotation, walrus);
    return;
  }
  opt_expr(value);
  opt_expr(annotation);
  for (const Expr* t : targets) expr(*t);
}

void ScopeBuilder::visit_assignment_one(const Expr& target, const Expr* value, const Expr* annotation,
                                        bool walrus) {
  opt_expr(value);
  opt_expr(annotation);
  std::size_t scope = current_;
  if (walrus) {
    // A walrus inside a comprehension binds in the nearest scope that is not a comprehension: in a
    // def containing "[y := i for i in r]", y goes to the def's scope.
    while (scopes_[scope].kind == BindingScopeKind::Comprehension && scopes_[scope].parent) {
      ++steps_;
      scope = *scopes_[scope].parent;
    }
  }
  // A plain name keeps the assigned value in its binding. Any other target is walked with current_
  // moved to the chosen scope, so the names inside it bind there with no value.
  if (auto* n = target.get_if<ast::Name>()) {
    const Position at = pos(target.loc);
    add_binding(
        scope,
        Binding{
            n->id.as_str(), {}, at.line, at.column, value, BindingKind::Variable, BindingScopeKind::Module});
    return;
  }
  const std::size_t saved = current_;
  current_ = scope;
  expr(target);
  current_ = saved;
}

void ScopeBuilder::bind_parameters(const Arguments& a) {
  // Parameters are bound inside the new scope, after their defaults were visited outside it.
  for_each_parameter(a, [&](const Arg& p) { bind(p.arg.as_str(), pos(p.loc), BindingKind::Parameter); });
}

std::vector<Binding> ScopeBuilder::flatten_bindings() {
  std::vector<Binding> out;
  for (BindingScope& scope : scopes_) {
    for (auto& [name, b] : scope.bindings) out.push_back(b);
  }
  // Each scope's map has no fixed order, so this sort gives a repeatable result. Bindings with the
  // same line, column and name from different scopes keep the order of their scopes in scopes_.
  std::ranges::stable_sort(out, [](const Binding& a, const Binding& b) {
    return std::tie(a.line, a.column, a.name) < std::tie(b.line, b.column, b.name);
  });
  return out;
}

}  // namespace

std::vector<Binding> collect_bindings(const SourceFile& source, NodeList<Stmt*> statements) {
  ScopeBuilder builder(source);
  // Each top-level statement is visited in order, starting in the module scope that the builder's
  // constructor opened.
  for (const Stmt* s : statements) builder.stmt(*s);
  return builder.flatten_bindings();
}

}  // namespace qm
