// The scope correlation walk (see scope_correlation.hpp).

#include "engine/lexical/scope_correlation.hpp"

#include <functional>
#include <utility>

#include "support/internal_failure.hpp"

namespace qm {

namespace {

// Up to this many children a scope's children are searched one by one; past it
// they are indexed by key once, so that a scope with many children costs
// linear work.
constexpr std::size_t LINEAR_CHILD_SEARCH = 8;

std::string_view type_param_name(const TypeParam& p) {
  return visit(p, [](const auto& node) -> std::string_view { return node.name.as_str(); });
}

// The names a comprehension clause's target binds (Store-context names).
struct TargetNames : TreeWalker<TargetNames> {
  std::vector<std::string_view>* out;
  void expr(const Expr& e) {
    if (const auto* n = e.get_if<ast::Name>()) {
      if (e.ctx == ExprContext::Store) out->push_back(n->id.as_str());
      return;
    }
    walk_children(e);
  }
};

}  // namespace

std::size_t LexicalWalker::ChildKeyHash::operator()(const ChildKey& k) const noexcept {
  std::size_t h = SmallStrHash{}(k.name);
  h ^= (static_cast<std::size_t>(k.line) << 2 | static_cast<std::size_t>(k.want)) * 0x9E3779B97F4A7C15ull;
  return h;
}

namespace {

WorkCounter LEXICAL_WALK_STEPS("lexical walk steps");

}  // namespace

LexicalWalker::LexicalWalker(const SymbolTable& table, bool future_annotations, NodeList<Stmt*> module_statements)
    : table_(table), future_annotations_(future_annotations), block_(module_statements), steps_(LEXICAL_WALK_STEPS) {
  // Scope 0 is the module: it is both read and searched first, and marking it matched keeps it
  // from ever being returned as a child. Every parent starts as NO_SCOPE, and each scope gets an
  // empty child-index slot that is filled only on demand.
  ensure(!table.scopes.empty(), "a symbol table with its module scope");
  const std::size_t n = table.scopes.size();
  scope_stack.push_back({0, 0});
  matched.assign(n, false);
  matched[0] = true;
  parent.assign(n, NO_SCOPE);
  child_index_.resize(n);
}

// Returns nothing when the innermost level has no search scope, as inside annotations that get no
// table scopes.
std::optional<std::uint64_t> LexicalWalker::find_child_scope(std::string_view name, std::uint32_t line,
                                                             bool want_type_params) {
  if (search_scope() == NO_SCOPE) return std::nullopt;
  return find_child(search_scope(), name, line, want_type_params ? Want::TypeParams : Want::Other);
}

std::optional<std::uint64_t> LexicalWalker::find_child(std::uint64_t in, std::string_view name, std::uint32_t line,
                                                       Want want) {
  // Sorts a table scope into the class a lookup asks for. Def, class, lambda, comprehension and
  // bound scopes all share Other, so they are told apart only by name and line; two lambdas on one
  // line have the same key.
  auto want_of = [](ScopeKind kind) {
    return kind == ScopeKind::TypeParams   ? Want::TypeParams
           : kind == ScopeKind::Annotation ? Want::Annotation
                                           : Want::Other;
  };
  const std::vector<std::uint64_t>& children = table_.scopes[in].children;
  // With 3 children, each lookup scans all 3 in order and takes the first unmatched one with the
  // same key. With 20 children, the index below is built once at a cost of 20 steps.
  if (children.size() <= LINEAR_CHILD_SEARCH) {
    for (std::uint64_t c : children) {
      ++steps_;
      const ScopeEntry& child = table_.scopes[c];
      if (!matched[c] && child.line == line && want_of(child.kind) == want && child.name == name) return c;
    }
    return std::nullopt;
  }
  // The index is built on the first search of a scope with more than 8 children. Each key's list
  // stays in child order, so the builder's order still decides which child is taken.
  std::unique_ptr<ChildIndex>& index = child_index_[in];
  if (!index) {
    index = std::make_unique<ChildIndex>();
    steps_ += children.size();
    for (std::uint64_t c : children) {
      const ScopeEntry& child = table_.scopes[c];
      index->by_key[ChildKey{child.name.as_str(), child.line, want_of(child.kind)}].first.push_back(c);
    }
  }
  auto it = index->by_key.find(ChildKey{name, line, want});
  if (it == index->by_key.end()) return std::nullopt;
  auto& [list, next] = it->second;
  // The cursor only moves forward, and each matched child is skipped once for all later lookups.
  // For example, with list [7, 9] and 7 matched, next becomes 1 and 9 is returned. The returned
  // child is not taken here; marking it matched is left to the caller.
  while (next < list.size() && matched[list[next]]) {
    ++next;
    ++steps_;
  }
  if (next == list.size()) return std::nullopt;
  return list[next];
}

// The parent is the search scope, not the read scope. The two differ inside a class-body
// comprehension, where the child was opened in the class.
void LexicalWalker::enter_matched(std::uint64_t index) {
  matched[index] = true;
  parent[index] = search_scope();
  scope_stack.push_back({index, index});
}

// Once failed is set, stmt and expr return at once, so nothing more is recorded and the failure
// describes the lookup that stopped the walk.
void LexicalWalker::fail(std::string_view name, std::uint32_t line, bool late_expression) {
  failed = true;
  failure = CorrelationFailure{std::string(name), line, late_expression};
}

bool LexicalWalker::enter(std::string_view name, std::uint32_t line, bool type_params, bool late_expression) {
  if (search_scope() == NO_SCOPE) {
    // Inside an annotation whose scopes the table does not link: the construct
    // is read in the scope around the annotation.
    scope_stack.push_back({read_scope(), NO_SCOPE, scope_stack.back().moved_from_class});
    return true;
  }
  auto found = find_child(search_scope(), name, line, type_params ? Want::TypeParams : Want::Other);
  if (!found) {
    fail(name, line, late_expression);
    return false;
  }
  enter_matched(*found);
  return true;
}

// ---------------------------------------------------------------- statements

void LexicalWalker::stmt(const Stmt& s) {
  if (failed) return;
  ++steps_;
  switch (s.kind) {
    case StmtKind::FunctionDef: {
      auto& f = s.as<ast::FunctionDef>();
      function_procedure(f, s.loc.line, f.type_params);
      return;
    }
    case StmtKind::AsyncFunctionDef: {
      auto& f = s.as<ast::AsyncFunctionDef>();
      function_procedure(f, s.loc.line, f.type_params);
      return;
    }
    case StmtKind::ClassDef: {
      // Decorators are walked outside everything. Bases and keywords are walked inside the
      // type-parameter scope when the class is generic, but with the outer class_name. Only the
      // body sees the new class_name and block_, and both are restored even when the body scope
      // cannot be entered.
      auto& c = s.as<ast::ClassDef>();
      exprs(c.decorator_list);
      bool generic = !c.type_params.empty();
      // When the type-parameter scope cannot be correlated, failed is already set and the class
      // body is never walked.
      if (generic && !open_type_params(c.name.as_str(), s.loc.line, c.type_params)) return;
      exprs(c.bases);
      for (const Keyword* k : c.keywords) expr(*k->value);
      std::optional<SmallStr> saved = std::exchange(class_name, c.name);
      const NodeList<Stmt*> saved_block = std::exchange(block_, c.body);
      if (!failed && enter(c.name.as_str(), s.loc.line, false)) {
        stmts(c.body);
        leave();
      }
      block_ = saved_block;
      class_name = std::move(saved);
      if (generic) leave();
      return;
    }
    case StmtKind::TypeAlias: {
      auto& t = s.as<ast::TypeAlias>();
      const auto* target = t.name->get_if<ast::Name>();
      // The name is empty when the target is not a Name. The alias's value is read in its own
      // scope, found under that name on the statement's line.
      std::string_view name = target != nullptr ? target->id.as_str() : std::string_view();
      bool generic = !t.type_params.empty();
      if (generic && !open_type_params(name, s.loc.line, t.type_params)) return;
      if (!failed && enter(name, s.loc.line, false)) {
        expr(*t.value);
        leave();
      }
      if (generic) leave();
      return;
    }
    case StmtKind::AnnAssign: walk_ann_assign(s.as<ast::AnnAssign>()); return;
    case StmtKind::Import: record_imports(s.as<ast::Import>().names); return;
    case StmtKind::ImportFrom: {
      auto& i = s.as<ast::ImportFrom>();
      // Imports from __future__ are never recorded as import bindings.
      if (i.module && *i.module == "__future__") return;
      record_imports(i.names);
      return;
    }
    default: walk_children(s); return;
  }
}

template <class Def>
void LexicalWalker::function_procedure(const Def& def, std::uint32_t line, NodeList<TypeParam*> type_params) {
  // Decorators and defaults are read in the scope around the definition, before any type-parameter
  // scope opens. Parameter and return annotations come next, inside the type-parameter scope when
  // there is one, and the body comes last.
  exprs(def.decorator_list);
  walk_defaults(*def.args);
  const std::string_view name = def.name.as_str();
  bool generic = !type_params.empty();
  if (generic && !open_type_params(name, line, type_params)) return;
  if (!failed) {
    // 3.14 opens one annotation scope per definition, annotated or not.
    std::optional<std::uint64_t> annotations;
    // The annotation scope is looked for among the children of the current search scope, which is
    // the type-parameter scope for a generic function. Under the future import no lookup is made.
    if (!future_annotations_) annotations = find_child(search_scope(), "__annotate__", line, Want::Annotation);
    in_annotations(annotations, [&] { walk_parameter_annotations(*def.args, def.returns); });
  }
  if (!failed && enter(name, line, false)) {
    stmts(def.body);
    leave();
  }
  // The type-parameter level is left even when the body scope could not be entered, which keeps
  // the stack balanced.
  if (generic) leave();
}

void LexicalWalker::lambda_procedure(const ast::Lambda& l, std::uint32_t line) {
  // Defaults are read outside; the body is read in a child scope named "lambda" on the lambda's
  // line.
  walk_defaults(*l.args);
  if (!failed && enter("lambda", line, false)) {
    expr(*l.body);
    leave();
  }
}

void LexicalWalker::walk_defaults(const Arguments& args) {
  exprs(args.defaults);
  exprs(args.kw_defaults);
}

// The type-parameter scope is found under the owner's name with kind TypeParams. Each bound and
// default then gets its own scope, named after its parameter. Alternatives with no bound member
// skip that check at compile time.
bool LexicalWalker::open_type_params(std::string_view owner, std::uint32_t line, NodeList<TypeParam*> params) {
  if (failed || !enter(owner, line, true)) return false;
  for (const TypeParam* p : params) {
    visit(*p, [&](const auto& node) {
      if constexpr (requires { node.bound; }) {
        if (node.bound != nullptr) walk_type_param_expression(*p, *node.bound);
      }
      if (node.default_value != nullptr) walk_type_param_expression(*p, *node.default_value);
    });
  }
  return true;
}

void LexicalWalker::walk_type_param_expression(const TypeParam& p, const Expr& e) {
  if (failed) return;
  if (enter(type_param_name(p), p.loc.line, false, e.loc.line != p.loc.line)) {
    expr(e);
    leave();
  }
}

template <class F>
void LexicalWalker::in_annotations(std::optional<std::uint64_t> annotation_scope, F&& walk) {
  const bool saved = std::exchange(in_annotation, true);
  bool pushed = true;
  const bool moved = scope_stack.back().moved_from_class;
  // Three cases. With the future import or no search scope, the reads stay put and nested scopes
  // get none. With a table annotation scope, the reads stay in the outer scope but nested scopes
  // are searched in the annotation scope. Otherwise no level is pushed and the annotations are
  // read and searched like the code around them.
  if (future_annotations_ || search_scope() == NO_SCOPE) {
    scope_stack.push_back({read_scope(), NO_SCOPE, moved});
  } else if (annotation_scope) {
    // An annotation scope can be reached again, by each annotated assignment of one block, so it
    // is marked and given its parent only the first time. enter_matched is not used because it
    // would move the reads into it.
    if (!matched[*annotation_scope]) {
      matched[*annotation_scope] = true;
      parent[*annotation_scope] = search_scope();
    }
    scope_stack.push_back({read_scope(), *annotation_scope, moved});
  } else {
    pushed = false;
  }
  walk();
  if (pushed) leave();
  in_annotation = saved;
}

void LexicalWalker::walk_parameter_annotations(const Arguments& args, const Expr* returns) {
  // The order in which the table's builder visits them.
  auto one = [&](const Arg* a) {
    if (a != nullptr && a->annotation != nullptr) expr(*a->annotation);
  };
  for (const Arg* a : args.posonlyargs) one(a);
  for (const Arg* a : args.args) one(a);
  one(args.vararg);
  one(args.kwarg);
  for (const Arg* a : args.kwonlyargs) one(a);
  opt_expr(returns);
}

void LexicalWalker::walk_ann_assign(const ast::AnnAssign& a) {
  // Records only a bare-name annotation with no value, read in a class or module scope; simple
  // guarantees that the target is a Name. The block and class name are kept so that other bindings
  // of the name in the same block can be checked later.
  if (a.value == nullptr && a.simple && !failed) {
    const ScopeKind kind = table_.scopes[read_scope()].kind;
    if (kind == ScopeKind::Class || kind == ScopeKind::Module) {
      const std::string_view name = a.target->as<ast::Name>().id.as_str();
      annotated_names.push_back({read_scope(), lookup_name_of(name), block_, class_name});
    }
  }
  // The builder visits the target before the annotation.
  expr(*a.target);
  std::optional<std::uint64_t> annotations;
  // The annotation scope comes from the search scope's entry, so every annotated assignment in one
  // block shares it.
  if (!future_annotations_ && search_scope() != NO_SCOPE) {
    annotations = table_.scopes[search_scope()].annotation_scope;
  }
  in_annotations(annotations, [&] { expr(*a.annotation); });
  opt_expr(a.value);
}

void LexicalWalker::record_imports(NodeList<Alias*> aliases) {
  for (const Alias* a : aliases) {
    ImportBinding b;
    b.alias = a;
    const std::string_view name = a->name.as_str();
    // For example, "import a.b.c" binds a, and "import a.b as c" binds c. "import a.b as a" is not
    // as_itself, because "a.b" differs from "a".
    b.bound_name = a->asname ? a->asname->as_str() : name.substr(0, name.find('.'));
    b.as_itself = a->asname && *a->asname == name;
    b.lookup_name = lookup_name_of(b.bound_name);
    b.scope = read_scope();
    imports.push_back(std::move(b));
  }
}

// ---------------------------------------------------------------- expressions

void LexicalWalker::expr(const Expr& e) {
  if (failed) return;
  ++steps_;
  switch (e.kind) {
    case ExprKind::Name:
      // Store and Del names are not reads, so only Load names are recorded.
      if (e.ctx == ExprContext::Load) record_read(e, e.as<ast::Name>());
      return;
    case ExprKind::NamedExpr: {
      auto& n = e.as<ast::NamedExpr>();
      // The target is not walked. Only a plain-name target is checked for a module-level binding,
      // and the value is read afterwards.
      if (n.target->is<ast::Name>()) walrus(n);
      expr(*n.value);
      return;
    }
    case ExprKind::Lambda: lambda_procedure(e.as<ast::Lambda>(), e.loc.line); return;
    case ExprKind::ListComp: {
      auto& c = e.as<ast::ListComp>();
      comprehension_expr(e, c, c.elt, nullptr, "listcomp");
      return;
    }
    case ExprKind::SetComp: {
      auto& c = e.as<ast::SetComp>();
      comprehension_expr(e, c, c.elt, nullptr, "setcomp");
      return;
    }
    case ExprKind::GeneratorExp: {
      auto& c = e.as<ast::GeneratorExp>();
      comprehension_expr(e, c, c.elt, nullptr, "genexpr");
      return;
    }
    case ExprKind::DictComp: {
      auto& c = e.as<ast::DictComp>();
      comprehension_expr(e, c, c.key, c.value, "dictcomp");
      return;
    }
    default: walk_children(e); return;
  }
}

void LexicalWalker::record_read(const Expr& e, const ast::Name& n) {
  LexicalLoad load;
  load.name = n.id.as_str();
  load.lookup_name = lookup_name_of(load.name);
  load.loc = e.loc;
  load.scope = read_scope();
  load.in_annotation = in_annotation;
  load.moved_from_class = scope_stack.back().moved_from_class;
  // The counts are kept only by inlined comprehensions, so reads inside a genexpr or any
  // comprehension with its own scope are not marked comprehension-bound through them.
  if (!comprehension_targets_.empty()) {
    auto it = comprehension_targets_.find(load.name);
    load.comprehension_bound = it != comprehension_targets_.end() && it->second > 0;
  }
  loads.push_back(std::move(load));
}

std::string_view LexicalWalker::lookup_name_of(std::string_view name) {
  const std::string_view mangled = mangle_private_name(class_name, name, mangle_buffer_);
  // A result that views the original text means no mangling took place. Otherwise the text is
  // copied into mangled_names_, so the record's view outlives the next use of mangle_buffer_.
  if (mangled.data() == name.data()) return name;
  return mangled_names_.emplace_back(mangled);
}

void LexicalWalker::walrus(const ast::NamedExpr& n) {
  const std::string_view id = n.target->as<ast::Name>().id.as_str();
  const std::string_view name = mangle_private_name(class_name, id, mangle_buffer_);
  const std::uint64_t c = read_scope();
  // A walrus counts as binding a module-level name when it is read in scope 0, when the current
  // table scope resolves the name as global, or when the scope named "top" binds it. A name the
  // scope does not list is recorded only when the walrus is read in scope 0.
  bool module_name = c == 0;
  if (!module_name) {
    const ScopeEntry& scope = table_.scopes[c];
    if (auto at = scope.lookup(name)) {
      const std::uint32_t flags = scope.flags[*at];
      const ResolvedScope r = resolved_scope(flags);
      module_name = r == ResolvedScope::GlobalExplicit || r == ResolvedScope::GlobalImplicit ||
                    (scope.name == "top" && (flags & SymbolFlags::DefBound) != 0);
    }
  }
  if (module_name) module_walrus_names.emplace(name);
}

template <class Comp>
void LexicalWalker::comprehension_expr(const Expr& e, const Comp& c, const Expr* key, const Expr* value,
                                       std::string_view scope_name) {
  // A comprehension with no generators is not walked at all.
  if (c.generators.empty()) return;
  // The first iterable is evaluated around the comprehension.
  expr(*c.generators[0]->iter);
  if (failed) return;
  // A generator expression keeps its scope, and so does (from 3.13 on) a
  // comprehension in a scope that sees a class.
  const bool own_scope = scope_name == "genexpr" ||
                         (search_scope() != NO_SCOPE && table_.scopes[search_scope()].can_see_class_scope);
  if (own_scope) {
    if (enter(scope_name, e.loc.line, false)) {
      walk_clauses(c.generators, key, value);
      leave();
    }
    return;
  }
  // Inlined: no scope of its own. Its targets are comprehension-bound for the
  // reads inside; in a class body those reads belong to the nearest enclosing
  // scope that is not a class, while the scopes opened inside stand among the
  // class scope's children.
  std::vector<std::string_view> names;
  // Targets are collected through tuples and starred targets. For example, "for a, (b, c) in xs"
  // counts a, b and c; the names inside attribute or subscript targets are Loads and are not
  // collected.
  TargetNames collect;
  collect.out = &names;
  for (const Comprehension* g : c.generators) collect.expr(*g->target);
  // Nested comprehensions binding the same name add up, so the name stays bound until the
  // outermost of them ends.
  for (std::string_view n : names) ++comprehension_targets_[n];
  bool pushed = false;
  if (table_.scopes[read_scope()].kind == ScopeKind::Class) {
    std::size_t i = scope_stack.size();
    while (i > 1 && table_.scopes[scope_stack[i - 1].scope].kind == ScopeKind::Class) --i;
    scope_stack.push_back({scope_stack[i - 1].scope, search_scope(), true});
    pushed = true;
  }
  walk_clauses(c.generators, key, value);
  if (pushed) leave();
  for (std::string_view n : names) --comprehension_targets_[n];
}

void LexicalWalker::walk_clauses(NodeList<Comprehension*> generators, const Expr* key, const Expr* value) {
  // The builder's order: each clause's target, its iterable (but the first),
  // its conditions; then a dict comprehension's value before its key.
  bool first = true;
  for (const Comprehension* g : generators) {
    expr(*g->target);
    if (!first) expr(*g->iter);
    exprs(g->ifs);
    first = false;
  }
  opt_expr(value);
  expr(*key);
}

// ---------------------------------------------------------------- entries

LexicalWalker correlate_scopes(NodeList<Stmt*> statements, const SymbolTable& table) {
  // The future import is detected before the walk, because it decides where annotation scopes are
  // looked for throughout. Returning the walker moves it, and moving leaves the texts that the
  // lookup names view in place.
  LexicalWalker walker(table, has_future_annotations(statements), statements);
  for (const Stmt* s : statements) lexical_walk_statement(walker, *s);
  return walker;
}

void lexical_walk_statement(LexicalWalker& walker, const Stmt& s) { walker.stmt(s); }

}  // namespace qm
