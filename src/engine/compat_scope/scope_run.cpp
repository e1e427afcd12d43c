// The run of the scope analysis over one module: a pre-pass for the global
// declarations and the names read anywhere, the module walk, then the drain of
// the queue of put-off work, first in first out, so that every function body
// is walked after the code around it and sees every module-level binding.
#include <algorithm>

#include "engine/compat_scope/scope_model.hpp"
#include "engine/source/block_bindings.hpp"
#include "parser/ast/parameters.hpp"
#include "parser/ast/walk.hpp"

namespace qm {

namespace {

// The names a function body binds anywhere, the names of its except handlers
// and match captures included (the interpreter makes every one of them local:
// a read before the handler or the case raises UnboundLocalError), and the
// names it declares global or nonlocal. Nested defs and classes contribute
// their names and whatever their decorators bind; lambdas are not entered, and
// of a comprehension only the targets of := count.
struct LocalNames : TreeWalker<LocalNames> {
  std::vector<std::string_view>& bound;
  std::vector<std::string_view>& declared;

  LocalNames(std::vector<std::string_view>& bound_names, std::vector<std::string_view>& declared_names)
      : bound(bound_names), declared(declared_names) {}

  void except_handler(const ExceptHandler& h) {
    if (h.name) bound.push_back(h.name->as_str());
    walk_children(h);
  }
  void pattern(const Pattern& p) {
    if (const auto* as = p.get_if<ast::MatchAs>(); as != nullptr && as->name) {
      bound.push_back(as->name->as_str());
    }
    if (const auto* star = p.get_if<ast::MatchStar>(); star != nullptr && star->name) {
      bound.push_back(star->name->as_str());
    }
    if (const auto* mapping = p.get_if<ast::MatchMapping>(); mapping != nullptr && mapping->rest) {
      bound.push_back(mapping->rest->as_str());
    }
    walk_children(p);
  }

  void stmt(const Stmt& s) {
    if (for_each_statement_name(s, [&](std::string_view name) { bound.push_back(name); })) {
      exprs(decorators_of(s));
      return;
    }
    switch (s.kind) {
      case StmtKind::Global:
        for (const SmallStr& n : s.as<ast::Global>().names) declared.push_back(n.as_str());
        return;
      case StmtKind::Nonlocal:
        for (const SmallStr& n : s.as<ast::Nonlocal>().names) declared.push_back(n.as_str());
        return;
      default: walk_children(s); return;
    }
  }
  void expr(const Expr& e) {
    if (e.is<ast::Name>()) {
      if (comprehensions == 0 && e.ctx != ExprContext::Load) bound.push_back(e.as<ast::Name>().id.as_str());
    } else if (e.is<ast::NamedExpr>()) {
      // The target of := binds in the function, from inside a comprehension
      // too.
      const auto& named = e.as<ast::NamedExpr>();
      if (named.target->is<ast::Name>()) bound.push_back(named.target->as<ast::Name>().id.as_str());
      expr(*named.value);
    } else if (e.kind == ExprKind::Lambda) {
      return;
    } else if (opens_scope(e)) {
      ++comprehensions;
      walk_children(e);
      --comprehensions;
    } else {
      walk_children(e);
    }
  }

  // How many comprehensions hold the expression being walked: their other
  // targets are their own.
  uint32_t comprehensions = 0;
};

// The `global` statements of the module's own code: in its blocks, not in
// its defs or classes. Expressions are not entered.
struct ModuleGlobals : TreeWalker<ModuleGlobals> {
  std::vector<std::pair<uint32_t, uint32_t>>& found;
  explicit ModuleGlobals(std::vector<std::pair<uint32_t, uint32_t>>& out) : found(out) {}
  void stmt(const Stmt& s) {
    switch (s.kind) {
      case StmtKind::FunctionDef:
      case StmtKind::AsyncFunctionDef:
      case StmtKind::ClassDef: return;
      case StmtKind::Global: found.emplace_back(s.loc.line, s.loc.col); return;
      default: walk_children(s); return;
    }
  }
  void expr(const Expr&) {}
};

void bind_parameters(CompatChecker& c, const Arguments& a) {
  for_each_parameter(a, [&](const Arg& p) {
    CompatBinding b;
    b.kind = CompatBindingKind::Argument;
    b.anchor = anchor_at(p.loc);
    b.name = p.arg.as_str();
    add_new_binding(c, std::move(b));
  });
}

void walk_function_body(CompatChecker& c, const DeferredFunction& item) {
  std::vector<std::string_view>& bound = c.bound_scratch;
  std::vector<std::string_view>& declared = c.declared_scratch;
  bound.clear();
  declared.clear();
  LocalNames collector(bound, declared);
  if (item.lambda_body != nullptr) {
    collector.expr(*item.lambda_body);
  } else {
    collector.stmts(item.body);
  }
  push_scope(c, CompatScopeKind::Function);
  const uint64_t scope = current_scope(c);
  if (item.body.size() > 0) {
    const Loc& first = item.body[0]->loc;
    const Loc& last = item.body[item.body.size() - 1]->loc;
    scope_at(c, scope).body_span = Loc{first.line, first.col, last.end_line, last.end_col};
  }
  std::ranges::sort(declared);
  for (std::string_view name : bound) {
    if (std::ranges::binary_search(declared, name)) continue;
    ScopeName& entry = scope_name(c, scope, name);
    entry.local = true;
  }
  if (item.args != nullptr) bind_parameters(c, *item.args);
  if (item.lambda_body != nullptr) {
    visit_expression(c, item.lambda_body);
  } else {
    visit_statements(c, item.body);
  }
  c.finished_scopes.push_back(current_scope(c));
  pop_scope(c);
}

void process(CompatChecker& c, DeferredFunction& item) {
  std::vector<uint64_t> saved_stack = std::exchange(c.scope_stack, std::move(item.scope_stack));
  BranchPath saved_path = std::exchange(c.branch_path, std::move(item.branch_path));
  const PositionOverride saved_override = std::exchange(c.position_override, item.position_override);
  // The work runs on its own, whatever block held the place it was queued
  // from: a del at a function body's top level unbinds for the rest of it.
  const uint32_t saved_open_blocks = std::exchange(c.open_blocks, 0);
  switch (item.kind) {
    case DeferredKind::FunctionBody: walk_function_body(c, item); break;
    case DeferredKind::DeferredAnnotation:
      c.in_postponed_annotation = true;
      visit_annotation(c, item.expression);
      c.in_postponed_annotation = false;
      break;
    case DeferredKind::DeferredExpression: visit_expression(c, item.expression); break;
    case DeferredKind::StringAnnotation: {
      c.position_override = {true, item.line, item.column_offset};
      const Stmt* first = item.parsed->body[0];
      c.in_postponed_annotation = true;
      visit_string_annotation(c, first->as<ast::ExprStmt>().value);
      c.in_postponed_annotation = false;
      item.parsed.reset();
      break;
    }
  }
  c.scope_stack = std::move(saved_stack);
  c.branch_path = std::move(saved_path);
  c.position_override = saved_override;
  c.open_blocks = saved_open_blocks;
}

}  // namespace

void ScopePrescan::enter(const Stmt& s) {
  if (const auto* g = s.get_if<ast::Global>()) {
    for (const SmallStr& n : g->names) globals.emplace_back(n.as_str(), s.loc);
  }
  if (const auto* n = s.get_if<ast::Nonlocal>()) {
    for (const SmallStr& id : n->names) nonlocals.emplace_back(id.as_str(), s.loc);
  }
}

void ScopePrescan::enter(const Expr& e) {
  if (const auto* n = e.get_if<ast::Name>(); n != nullptr && e.ctx == ExprContext::Load) {
    loaded.push_back(n->id.as_str());
  }
}

void run_scope_walk(CompatChecker& c, NodeList<Stmt*> stmts, ScopePrescan prescan) {
  c.loaded_name_list = std::move(prescan.loaded);

  c.future_annotations = GRAMMAR_MINOR_VERSION.load(std::memory_order_relaxed) >= 14;
  for (const Stmt* s : stmts) {
    const auto* from = s->get_if<ast::ImportFrom>();
    if (from == nullptr || !from->module || *from->module != "__future__") continue;
    for (const Alias* a : from->names) {
      if (a->name == "annotations") c.future_annotations = true;
    }
  }

  // Bindings are made mostly where names are read: room for them at once
  // spares the copies of a growing list.
  c.bindings.reserve(std::min<std::size_t>(c.loaded_name_list.size() / 2, 1 << 15) + 16);
  c.names.reserve(c.loaded_name_list.size() / 4);
  c.scopes.assign(1, CompatScope{});
  c.scope_stack.assign(1, 0);
  // A `global` statement of the module's own code declares nothing: only those
  // of functions and classes give their names a placeholder.
  std::vector<std::pair<uint32_t, uint32_t>> module_level;
  if (!prescan.globals.empty()) ModuleGlobals{module_level}.stmts(stmts);
  std::ranges::sort(module_level);
  for (const auto& [name, loc] : prescan.globals) {
    if (std::ranges::binary_search(module_level, std::pair{loc.line, loc.col})) continue;
    if (scope_binding(c, 0, name)) continue;
    CompatBinding b;
    b.kind = CompatBindingKind::GlobalDeclaration;
    b.anchor = anchor_at(loc);
    b.name = name;
    b.used = true;
    c.bindings.push_back(std::move(b));
    scope_name(c, 0, name).binding = c.bindings.size() - 1;
  }

  for (const auto& [name, loc] : prescan.nonlocals) c.nonlocal_declarations[name].emplace_back(loc.line, loc.col);
  // Met in source order already; sorted only should that ever not hold.
  for (auto& [name, at] : c.nonlocal_declarations) {
    c.steps += at.size();
    if (!std::ranges::is_sorted(at)) std::ranges::sort(at);
  }

  visit_statements(c, stmts);

  while (!c.deferred.empty()) {
    DeferredFunction item = std::move(c.deferred.front());
    c.deferred.pop_front();
    process(c, item);
  }
}

}  // namespace qm
