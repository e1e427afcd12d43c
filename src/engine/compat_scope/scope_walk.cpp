// The statement and expression walk of the scope analysis: which names are
// read, which bindings are made and of which kind, which scopes are pushed,
// under which branch path each block is walked, what is put off until the module
// body is done, and which names `__all__` receives. Reports F403 and F406 for
// star imports, F821 for `del` of a name bound nowhere, and F841 for an
// exception name its handler never reads.
#include <fmt/format.h>

#include "engine/compat_scope/scope_model.hpp"
#include "parser/ast/parameters.hpp"
#include "parser/ast/walk.hpp"

namespace qm {

namespace {

CompatBinding make_binding(CompatBindingKind kind, FindingAnchor anchor, std::string_view name) {
  CompatBinding b;
  b.kind = kind;
  b.anchor = anchor;
  b.name = name;
  return b;
}

uint64_t bind_name(CompatChecker& c, CompatBindingKind kind, const Loc& loc, std::string_view name) {
  return add_new_binding(c, make_binding(kind, anchor_at(loc), name));
}

bool is_name(const Expr* e, std::string_view id) {
  const auto* name = e != nullptr ? e->get_if<ast::Name>() : nullptr;
  return name != nullptr && name->id == id;
}

void bind_target(CompatChecker& c, const Expr* target, CompatBindingKind kind) {
  bool starred = false;
  while (const auto* star = target->get_if<ast::Starred>()) {
    target = star->value;
    starred = true;
  }
  const NodeList<Expr*>* elements = nullptr;
  if (const auto* t = target->get_if<ast::Tuple>()) elements = &t->elts;
  if (const auto* l = target->get_if<ast::List>()) elements = &l->elts;
  if (elements != nullptr) {
    const CompatBindingKind inner =
        kind == CompatBindingKind::Assignment ? CompatBindingKind::UnpackedAssignment : kind;
    for (const Expr* element : *elements) bind_target(c, element, inner);
    return;
  }
  if (const auto* name = target->get_if<ast::Name>()) {
    CompatBinding b = make_binding(kind, anchor_at(name->loc), name->id.as_str());
    b.starred = starred;
    add_new_binding(c, std::move(b));
    return;
  }
  visit_expression(c, target);
}

std::string_view type_param_name(const TypeParam& p) {
  return visit(p, [](const auto& node) { return node.name.as_str(); });
}

void defer_expression(CompatChecker& c, const Expr* e) {
  DeferredFunction work;
  work.kind = DeferredKind::DeferredExpression;
  work.expression = e;
  defer_work(c, std::move(work));
}

// Pushes a scope for the type parameters, when there are any, and binds them;
// the caller pops it when the answer is true. Bounds, constraints and defaults
// are evaluated only when asked for, like a type alias's value, so they are
// resolved after the module body, in the type parameters' scope.
bool push_type_param_scope(CompatChecker& c, NodeList<TypeParam*> params) {
  if (params.size() == 0) return false;
  push_scope(c, CompatScopeKind::TypeParameters);
  for (const TypeParam* p : params) bind_name(c, CompatBindingKind::Argument, p->loc, type_param_name(*p));
  for (const TypeParam* p : params) {
    if (const auto* tv = p->get_if<ast::TypeVar>()) {
      if (tv->bound != nullptr) defer_expression(c, tv->bound);
    }
    visit(*p, [&](const auto& node) {
      if (node.default_value != nullptr) defer_expression(c, node.default_value);
    });
  }
  return true;
}

// A block that may be skipped or left before its end: a del in it unbinds the
// name for the rest of the block (a read there fails when run), and the
// block's end gives the name back its binding from before the del unless the
// block bound it again (an annotation without a value binds nothing).
void visit_block(CompatChecker& c, NodeList<Stmt*> list) {
  const std::size_t mark = c.block_deletes.size();
  ++c.open_blocks;
  visit_statements(c, list);
  --c.open_blocks;
  for (std::size_t k = mark; k < c.block_deletes.size(); ++k) {
    const CompatChecker::BlockDelete& d = c.block_deletes[k];
    ScopeName* entry = c.names.find(d.scope, d.name, ScopeNames::hash_name(d.name));
    if (entry != nullptr && (entry->binding == ScopeName::NONE ||
                             binding_at(c, entry->binding).kind == CompatBindingKind::Annotation)) {
      entry->binding = d.binding;
    }
  }
  c.block_deletes.resize(mark);
}

// Walks each list under its own branch node (statement, first + i).
void visit_branches(CompatChecker& c, const Stmt& statement, std::initializer_list<NodeList<Stmt*>> lists,
                    uint64_t first) {
  const BranchPath start = c.branch_path;
  uint64_t index = first;
  for (NodeList<Stmt*> list : lists) {
    c.branch_path = branch_node(statement, index++, start);
    visit_block(c, list);
  }
  c.branch_path = start;
}

void walk_under(CompatChecker& c, const Stmt& statement, uint64_t index, NodeList<Stmt*> list,
                const BranchPath& start) {
  c.branch_path = branch_node(statement, index, start);
  visit_block(c, list);
}

// The names that `__all__` receives from an assignment at module level: the
// strings of list and tuple displays, through additions.
void collect_all_entries(CompatChecker& c, std::initializer_list<const Expr*> targets, const Expr* value) {
  if (current_scope(c) != 0) return;
  for (const Expr* target : targets) {
    if (!is_name(target, "__all__")) continue;
    const uint32_t line = value->loc.line;
    std::vector<const Expr*> work{value};
    while (!work.empty()) {
      const Expr* e = work.back();
      work.pop_back();
      const NodeList<Expr*>* elements = nullptr;
      if (const auto* t = e->get_if<ast::Tuple>()) elements = &t->elts;
      if (const auto* l = e->get_if<ast::List>()) elements = &l->elts;
      if (elements != nullptr) {
        for (const Expr* element : *elements) {
          if (std::optional<std::string> text = docstring_text(*element)) {
            c.exports.push_back(ExportEntry{std::move(*text), element->loc, line});
          }
        }
      } else if (const auto* bin = e->get_if<ast::BinOp>(); bin != nullptr && bin->op == BinaryOperator::Add) {
        work.push_back(bin->left);
        work.push_back(bin->right);
      }
    }
  }
}

void collect_all_entries(CompatChecker& c, NodeList<Expr*> targets, const Expr* value) {
  for (const Expr* target : targets) collect_all_entries(c, {target}, value);
}

// A pattern and every pattern nested in it, parents first.
void collect_pattern_nodes(const Pattern* p, std::vector<const Pattern*>& out) {
  struct Patterns : TreeWalker<Patterns> {
    std::vector<const Pattern*>& out;
    explicit Patterns(std::vector<const Pattern*>& nodes) : out(nodes) {}
    void pattern(const Pattern& q) {
      out.push_back(&q);
      walk_children(q);
    }
    void expr(const Expr&) {}
  };
  Patterns(out).pattern(*p);
}

template <class F>
void visit_function_def(CompatChecker& c, const Stmt& s, const F& f) {
  for (const Expr* d : f.decorator_list) visit_expression(c, d);
  for (const Expr* d : f.args->defaults) visit_expression(c, d);
  for (const Expr* d : f.args->kw_defaults) {
    if (d != nullptr) visit_expression(c, d);
  }
  const bool pushed = push_type_param_scope(c, f.type_params);
  auto annotation = [&](const Expr* e) {
    if (e == nullptr) return;
    if (c.future_annotations) {
      DeferredFunction work;
      work.kind = DeferredKind::DeferredAnnotation;
      work.expression = e;
      defer_work(c, std::move(work));
    } else {
      visit_annotation(c, e);
    }
  };
  for_each_parameter(*f.args, [&](const Arg& p) { annotation(p.annotation); });
  annotation(f.returns);
  DeferredFunction body;
  body.kind = DeferredKind::FunctionBody;
  body.body = f.body;
  body.args = f.args;
  defer_work(c, std::move(body));
  if (pushed) pop_scope(c);

  const std::string_view name = f.name.as_str();
  CompatBinding b = make_binding(CompatBindingKind::FunctionDefinition, {AnchorKind::TextAfter, s.loc, name}, name);
  for (const Expr* d : f.decorator_list) {
    // typing's overload under any name that an import gives it.
    if (is_name(d, "overload") || is_typing_member(c, *d, "overload")) b.overload = true;
    if (const auto* attr = d->get_if<ast::Attribute>()) {
      if (attr->attr == "overload") b.overload = true;
      if (is_name(attr->value, name)) b.accessor = true;
    }
  }
  add_new_binding(c, std::move(b));
}

// Whether the statements annotate anything, in their blocks too (not in the
// defs and classes among them): the compiler then sets up __annotations__.
bool annotates(NodeList<Stmt*> stmts) {
  struct Finder : TreeWalker<Finder> {
    bool found = false;
    void stmt(const Stmt& s) {
      if (found || s.kind == StmtKind::FunctionDef || s.kind == StmtKind::AsyncFunctionDef ||
          s.kind == StmtKind::ClassDef) {
        return;
      }
      found = s.kind == StmtKind::AnnAssign;
      walk_children(s);
    }
    void expr(const Expr&) {}
  } finder;
  finder.stmts(stmts);
  return finder.found;
}

void visit_class_def(CompatChecker& c, const Stmt& s, const ast::ClassDef& k) {
  for (const Expr* d : k.decorator_list) visit_expression(c, d);
  const bool pushed = push_type_param_scope(c, k.type_params);
  for (const Expr* base : k.bases) visit_expression(c, base);
  for (const Keyword* kw : k.keywords) visit_expression(c, kw->value);
  push_scope(c, CompatScopeKind::Class);
  CompatScope& scope = scope_at(c, current_scope(c));
  const auto* first = k.body.size() > 0 ? k.body[0]->get_if<ast::ExprStmt>() : nullptr;
  scope.docstring = first != nullptr && docstring_text(*first->value).has_value();
  scope.annotates = annotates(k.body);
  visit_statements(c, k.body);
  pop_scope(c);
  if (pushed) pop_scope(c);
  const std::string_view name = k.name.as_str();
  add_new_binding(c, make_binding(CompatBindingKind::ClassDefinition, {AnchorKind::TextAfter, s.loc, name}, name));
}

// The names a del may remove from a scope whose walk made no binding of
// them: the attributes every module has (not the builtins, which live in
// another namespace), and what the interpreter puts in a class body's
// namespace before its statements run (`__module__`, `__qualname__`, from 3.13
// `__firstlineno__`, `__doc__` with a docstring, `__annotations__` when the
// body annotates; from 3.14 annotations are made on demand, and the name is
// taken as there all the same).
bool deletable_without_binding(const CompatChecker& c, uint64_t scope, std::string_view name) {
  static constexpr std::string_view MODULE_ATTRIBUTES[] = {"__file__",   "__name__",    "__doc__",
                                                           "__package__", "__spec__",   "__loader__",
                                                           "__builtins__", "__cached__", "__annotations__"};
  const CompatScope& s = c.scopes[scope];
  switch (s.kind) {
    case CompatScopeKind::Module:
      return std::ranges::find(MODULE_ATTRIBUTES, name) != std::end(MODULE_ATTRIBUTES) ||
             (name == "__path__" && c.is_init_file);
    case CompatScopeKind::Class:
      // A class body that reads `locals` may have bound any name through it.
      return s.uses_locals || name == "__module__" || name == "__qualname__" ||
             (name == "__firstlineno__" && GRAMMAR_MINOR_VERSION.load(std::memory_order_relaxed) >= 13) ||
             (name == "__doc__" && s.docstring) || (name == "__annotations__" && s.annotates);
    default: return false;
  }
}

void delete_target(CompatChecker& c, const Expr* target) {
  // "del (a, b)" and "del [a, [b]]" unbind every name they hold.
  const NodeList<Expr*>* elements = nullptr;
  if (const auto* t = target->get_if<ast::Tuple>()) elements = &t->elts;
  if (const auto* l = target->get_if<ast::List>()) elements = &l->elts;
  if (elements != nullptr) {
    for (const Expr* element : *elements) delete_target(c, element);
    return;
  }
  const auto* name = target->get_if<ast::Name>();
  if (name == nullptr) {
    visit_expression(c, target);
    return;
  }
  // A del unbinds the name in the scope it is bound in at compile time: the
  // module's when declared global, the enclosing function's when declared
  // nonlocal, else its own scope, whatever an enclosing scope or the builtins
  // bind (in a function a builtin's name becomes local, so the del fails).
  const std::string_view id = name->id.as_str();
  const uint64_t cur = current_scope(c);
  const ScopeName* here = find_scope_name(c, cur, id);
  const bool global = here != nullptr && here->global;
  const uint64_t nonlocal = here != nullptr ? here->nonlocal_scope : ScopeName::NONE;
  const uint64_t s = global ? 0 : nonlocal != ScopeName::NONE ? nonlocal : cur;
  ScopeName* entry = c.names.find(s, id, ScopeNames::hash_name(id));
  if (entry != nullptr && entry->binding != ScopeName::NONE) {
    binding_at(c, entry->binding).used = true;
    // A function nested in the scope that declares the name nonlocal may bind
    // it again. Inside a block the name is unbound until the block's end.
    if (s == cur && !nested_nonlocal(c, s, id)) {
      if (c.open_blocks > 0) c.block_deletes.push_back({s, id, entry->binding});
      entry->binding = ScopeName::NONE;
    }
    return;
  }
  // A method's `nonlocal __class__` refers to the cell the class makes.
  if (nonlocal != ScopeName::NONE && c.scopes[s].kind == CompatScopeKind::Class) return;
  if (deletable_without_binding(c, s, id) || bound_by_nested_nonlocal(c, id)) return;
  push_compat_finding(c, "F821", anchor_at(target->loc), fmt::format("Undefined name `{}`.", id), 0);
}

void visit_delete(CompatChecker& c, const ast::Delete& d) {
  for (const Expr* target : d.targets) delete_target(c, target);
}

void visit_assign(CompatChecker& c, const ast::Assign& a) {
  visit_expression(c, a.value);
  const NodeList<Expr*>* target_elements = nullptr;
  const NodeList<Expr*>* value_elements = nullptr;
  if (a.targets.size() == 1) {
    const Expr* t = a.targets[0];
    if (const auto* tt = t->get_if<ast::Tuple>()) target_elements = &tt->elts;
    if (const auto* tl = t->get_if<ast::List>()) target_elements = &tl->elts;
    if (const auto* vt = a.value->get_if<ast::Tuple>()) value_elements = &vt->elts;
    if (const auto* vl = a.value->get_if<ast::List>()) value_elements = &vl->elts;
  }
  auto has_starred = [](const NodeList<Expr*>& list) {
    for (const Expr* e : list) {
      if (e->is<ast::Starred>()) return true;
    }
    return false;
  };
  if (target_elements != nullptr && value_elements != nullptr &&
      target_elements->size() == value_elements->size() && !has_starred(*target_elements) &&
      !has_starred(*value_elements)) {
    for (const Expr* element : *target_elements) bind_target(c, element, CompatBindingKind::Assignment);
  } else {
    for (const Expr* target : a.targets) bind_target(c, target, CompatBindingKind::Assignment);
  }
  collect_all_entries(c, a.targets, a.value);
}

void bind_capture(CompatChecker& c, const Loc& loc, std::string_view name) {
  CompatBinding b = make_binding(CompatBindingKind::Assignment, anchor_at(loc), name);
  b.capture = true;
  add_new_binding(c, std::move(b));
}

void visit_match(CompatChecker& c, const Stmt& s, const ast::Match& m) {
  visit_expression(c, m.subject);
  const BranchPath start = c.branch_path;
  uint64_t index = 0;
  for (const MatchCase* mc : m.cases) {
    c.branch_path = branch_node(s, index++, start);
    std::vector<const Pattern*> nodes;
    collect_pattern_nodes(mc->pattern, nodes);
    for (const Pattern* p : nodes) {
      if (const auto* v = p->get_if<ast::MatchValue>()) visit_expression(c, v->value);
      if (const auto* mm = p->get_if<ast::MatchMapping>()) {
        for (const Expr* key : mm->keys) visit_expression(c, key);
        if (mm->rest) bind_capture(c, p->loc, mm->rest->as_str());
      }
      if (const auto* cls = p->get_if<ast::MatchClass>()) visit_expression(c, cls->cls);
      if (const auto* star = p->get_if<ast::MatchStar>(); star != nullptr && star->name) {
        bind_capture(c, p->loc, star->name->as_str());
      }
      if (const auto* as = p->get_if<ast::MatchAs>(); as != nullptr && as->name) {
        bind_capture(c, p->loc, as->name->as_str());
      }
    }
    if (mc->guard != nullptr) visit_expression(c, mc->guard);
    visit_block(c, mc->body);
  }
  c.branch_path = start;
}

template <class T>
void visit_try(CompatChecker& c, const Stmt& s, const T& t) {
  bool guard = false;
  for (const ExceptHandler* h : t.handlers) {
    if (is_name(h->type, "NameError")) guard = true;
    if (const auto* tuple = h->type != nullptr ? h->type->template get_if<ast::Tuple>() : nullptr) {
      for (const Expr* e : tuple->elts) guard = guard || is_name(e, "NameError");
    }
  }
  const BranchPath start = c.branch_path;
  c.name_error_guards.push_back(guard);
  c.name_error_guards_on += guard;
  walk_under(c, s, 0, t.body, start);
  c.name_error_guards_on -= guard;
  c.name_error_guards.pop_back();
  uint64_t k = 1;
  for (const ExceptHandler* h : t.handlers) {
    c.branch_path = branch_node(s, k++, start);
    if (h->type != nullptr) visit_expression(c, h->type);
    if (!h->name) {
      visit_block(c, h->body);
      continue;
    }
    const std::string_view name = h->name->as_str();
    const uint64_t scope = current_scope(c);
    const std::optional<uint64_t> remembered = scope_binding(c, scope, name);
    const uint64_t i =
        add_new_binding(c, make_binding(CompatBindingKind::ExceptHandlerName, {AnchorKind::NameInLine, h->loc, name}, name));
    // The handler binds the name afresh and unbinds it at its end: only a read
    // in its body uses it, whatever an earlier binding of the name, or a
    // global or nonlocal declaration, made of the used flag.
    binding_at(c, i).used = false;
    visit_block(c, h->body);
    // The name as the handler's end leaves it (the body may have bound it
    // again, or deleted it) is what the end of the handler unbinds.
    const uint64_t target = binding_at(c, i).scope;
    ScopeName* entry = c.names.find(target, name, ScopeNames::hash_name(name));
    if (entry != nullptr && entry->binding != ScopeName::NONE && entry->binding >= i) {
      if (!binding_at(c, entry->binding).used) {
        push_compat_finding(c, "F841", binding_at(c, i).anchor,
                            fmt::format("Local variable `{}` is assigned to but never used.", name), 0);
      }
      if (target == scope && !nested_nonlocal(c, scope, name)) entry->binding = remembered.value_or(ScopeName::NONE);
    }
  }
  walk_under(c, s, 0, t.orelse, start);
  c.branch_path = start;
  visit_statements(c, t.finalbody);
}

CompatBinding import_binding(const Stmt& s, const Alias& alias, std::string_view bound, std::string qualified) {
  const std::optional<std::string_view> as_name =
      alias.asname ? std::optional<std::string_view>(alias.asname->as_str()) : std::nullopt;
  CompatBinding b = make_binding(CompatBindingKind::Import, {AnchorKind::ImportAlias, alias.loc, as_name}, bound);
  b.qualified_name = std::move(qualified);
  b.has_alias = alias.asname.has_value();
  b.explicit_reexport = as_name && *as_name == alias.name.as_str();
  b.statement_line = s.loc.line;
  return b;
}

void visit_import(CompatChecker& c, const Stmt& s, const ast::Import& imp) {
  for (const Alias* alias : imp.names) {
    const std::string_view dotted = alias->name.as_str();
    const std::string_view bound = alias->asname ? alias->asname->as_str() : dotted.substr(0, dotted.find('.'));
    add_new_binding(c, import_binding(s, *alias, bound, std::string(dotted)));
  }
}

void visit_import_from(CompatChecker& c, const Stmt& s, const ast::ImportFrom& imp) {
  std::string module(static_cast<std::size_t>(std::max<int64_t>(imp.level, 0)), '.');
  if (imp.module) module += imp.module->as_str();
  for (const Alias* alias : imp.names) {
    const std::string_view name = alias->name.as_str();
    if (name == "*") {
      CompatScope& scope = scope_at(c, current_scope(c));
      ++scope.star_imports;
      const bool module_level = scope.kind == CompatScopeKind::Module;
      push_compat_finding(c, "F403", anchor_at(s.loc),
                          fmt::format("`from {} import *` used; unable to detect undefined names.", module), 0);
      if (!module_level) {
        push_compat_finding(c, "F406", anchor_at(s.loc),
                            fmt::format("`from {} import *` only allowed at module level.", module), 0);
      }
      continue;
    }
    const bool future = module == "__future__";
    CompatBinding b = import_binding(s, *alias, alias->asname ? alias->asname->as_str() : name,
                                     fmt::format("{}.{}", module, name));
    b.kind = future ? CompatBindingKind::FutureImport : CompatBindingKind::Import;
    b.from_import = true;
    b.used = future;
    add_new_binding(c, std::move(b));
  }
}

void visit_global(CompatChecker& c, const Stmt& s, const ast::Global& g) {
  const uint64_t cur = current_scope(c);
  // At module level every name is global already: the statement binds nothing.
  if (cur == 0) return;
  for (const SmallStr& n : g.names) scope_name(c, cur, n.as_str()).global = true;
  for (const SmallStr& n : g.names) {
    const std::string_view name = n.as_str();
    if (scope_binding(c, 0, name)) continue;
    CompatBinding b = make_binding(CompatBindingKind::GlobalDeclaration, anchor_at(s.loc), name);
    b.used = true;
    c.bindings.push_back(std::move(b));
    scope_name(c, 0, name).binding = c.bindings.size() - 1;
  }
}

// A nonlocal declaration refers, as the compiler resolves it, to the nearest
// enclosing function that binds the name anywhere in its body (a binding its
// walk has since deleted, or an except handler's name, included), or that
// declares it nonlocal in turn.
void visit_nonlocal(CompatChecker& c, const ast::Nonlocal& n) {
  if (c.scope_stack.size() <= 1) return;
  for (const SmallStr& id : n.names) {
    const std::string_view name = id.as_str();
    uint64_t target = ScopeName::NONE;
    for (std::size_t k = c.scope_stack.size() - 1; k-- > 0 && target == ScopeName::NONE;) {
      const uint64_t index = c.scope_stack[k];
      const CompatScopeKind kind = scope_at(c, index).kind;
      // In a method, "__class__" is the cell the class makes for it.
      if (kind == CompatScopeKind::Class && name == "__class__") target = index;
      if (kind != CompatScopeKind::Function) continue;
      const ScopeName* entry = find_scope_name(c, index, name);
      if (entry == nullptr) continue;
      if (entry->nonlocal_scope != ScopeName::NONE) {
        target = entry->nonlocal_scope;
      } else if (entry->local || entry->binding != ScopeName::NONE) {
        target = index;
      }
    }
    if (target == ScopeName::NONE) continue;
    if (const std::optional<uint64_t> bound = scope_binding(c, target, name)) mark_binding_used(c, *bound);
    scope_name(c, current_scope(c), name).nonlocal_scope = target;
  }
}

void visit_expression_statement(CompatChecker& c, const ast::ExprStmt& s) {
  visit_expression(c, s.value);
  const auto* call = s.value->get_if<ast::Call>();
  if (call == nullptr || call->args.size() == 0 || c.branch_path) return;
  const auto* attr = call->func->get_if<ast::Attribute>();
  if (attr == nullptr || !is_name(attr->value, "__all__")) return;
  const Expr* first = call->args[0];
  if (attr->attr == "append") {
    if (current_scope(c) != 0) return;
    if (std::optional<std::string> text = docstring_text(*first)) {
      c.exports.push_back(ExportEntry{std::move(*text), first->loc, first->loc.line});
    }
  } else if (attr->attr == "extend") {
    collect_all_entries(c, {attr->value}, first);
  }
}


bool is_type_checking_test(const Expr* test) {
  if (is_name(test, "TYPE_CHECKING")) return true;
  const auto* attr = test->get_if<ast::Attribute>();
  return attr != nullptr && attr->attr == "TYPE_CHECKING";
}

void visit_statement(CompatChecker& c, const Stmt& s) {
  ++c.steps;
  switch (s.kind) {
    case StmtKind::FunctionDef: visit_function_def(c, s, s.as<ast::FunctionDef>()); return;
    case StmtKind::AsyncFunctionDef: visit_function_def(c, s, s.as<ast::AsyncFunctionDef>()); return;
    case StmtKind::ClassDef: visit_class_def(c, s, s.as<ast::ClassDef>()); return;
    case StmtKind::Return: visit_expression(c, s.as<ast::Return>().value); return;
    case StmtKind::Delete: visit_delete(c, s.as<ast::Delete>()); return;
    case StmtKind::Assign: visit_assign(c, s.as<ast::Assign>()); return;
    case StmtKind::TypeAlias: {
      const auto& t = s.as<ast::TypeAlias>();
      const bool pushed = push_type_param_scope(c, t.type_params);
      defer_expression(c, t.value);
      if (pushed) pop_scope(c);
      if (const auto* name = t.name->get_if<ast::Name>()) {
        bind_name(c, CompatBindingKind::Assignment, name->loc, name->id.as_str());
      }
      return;
    }
    case StmtKind::AugAssign: {
      const auto& a = s.as<ast::AugAssign>();
      visit_expression(c, a.value);
      if (const auto* name = a.target->get_if<ast::Name>()) {
        resolve_name_load(c, name->id.as_str(), name->loc);
        CompatBinding b = make_binding(CompatBindingKind::Assignment, anchor_at(name->loc), name->id.as_str());
        b.used = true;
        add_new_binding(c, std::move(b));
        collect_all_entries(c, {a.target}, a.value);
      } else {
        visit_expression(c, a.target);
      }
      return;
    }
    case StmtKind::AnnAssign: {
      const auto& a = s.as<ast::AnnAssign>();
      if (c.future_annotations) {
        DeferredFunction work;
        work.kind = DeferredKind::DeferredAnnotation;
        work.expression = a.annotation;
        defer_work(c, std::move(work));
      } else {
        visit_annotation(c, a.annotation);
      }
      // The value of an explicit type alias is an annotation, evaluated now.
      if (a.value != nullptr && is_typing_member(c, *a.annotation, "TypeAlias")) {
        visit_annotation(c, a.value);
      } else if (a.value != nullptr) {
        visit_expression(c, a.value);
      }
      if (const auto* name = a.target->get_if<ast::Name>()) {
        const auto kind = a.value != nullptr ? CompatBindingKind::Assignment : CompatBindingKind::Annotation;
        bind_name(c, kind, name->loc, name->id.as_str());
        if (a.value != nullptr) collect_all_entries(c, {a.target}, a.value);
      } else {
        visit_expression(c, a.target);
      }
      return;
    }
    case StmtKind::For:
    case StmtKind::AsyncFor:
      visit(s, [&](const auto& node) {
        if constexpr (requires { node.iter; }) {
          visit_expression(c, node.iter);
          bind_target(c, node.target, CompatBindingKind::LoopVariable);
          visit_block(c, node.body);
          visit_statements(c, node.orelse);
        }
      });
      return;
    case StmtKind::While: {
      const auto& w = s.as<ast::While>();
      visit_expression(c, w.test);
      visit_block(c, w.body);
      visit_statements(c, w.orelse);
      return;
    }
    case StmtKind::If: {
      const auto& i = s.as<ast::If>();
      visit_expression(c, i.test);
      if (is_type_checking_test(i.test)) {
        const BranchPath start = c.branch_path;
        const bool before = c.in_type_checking;
        c.in_type_checking = true;
        walk_under(c, s, 0, i.body, start);
        c.in_type_checking = before;
        walk_under(c, s, 1, i.orelse, start);
        c.branch_path = start;
      } else {
        visit_branches(c, s, {i.body, i.orelse}, 0);
      }
      return;
    }
    case StmtKind::With:
    case StmtKind::AsyncWith:
      visit(s, [&](const auto& node) {
        if constexpr (requires { node.items; }) {
          for (const WithItem* item : node.items) {
            visit_expression(c, item->context_expr);
            if (item->optional_vars != nullptr) bind_target(c, item->optional_vars, CompatBindingKind::Assignment);
          }
          visit_statements(c, node.body);
        }
      });
      return;
    case StmtKind::Match: visit_match(c, s, s.as<ast::Match>()); return;
    case StmtKind::Raise:
      visit_expression(c, s.as<ast::Raise>().exc);
      visit_expression(c, s.as<ast::Raise>().cause);
      return;
    case StmtKind::Try: visit_try(c, s, s.as<ast::Try>()); return;
    case StmtKind::TryStar: visit_try(c, s, s.as<ast::TryStar>()); return;
    case StmtKind::Assert:
      visit_expression(c, s.as<ast::Assert>().test);
      visit_expression(c, s.as<ast::Assert>().msg);
      return;
    case StmtKind::Import: visit_import(c, s, s.as<ast::Import>()); return;
    case StmtKind::ImportFrom: visit_import_from(c, s, s.as<ast::ImportFrom>()); return;
    case StmtKind::Global: visit_global(c, s, s.as<ast::Global>()); return;
    case StmtKind::Nonlocal: visit_nonlocal(c, s.as<ast::Nonlocal>()); return;
    case StmtKind::Expr: visit_expression_statement(c, s.as<ast::ExprStmt>()); return;
    case StmtKind::Pass:
    case StmtKind::Break:
    case StmtKind::Continue: return;
  }
}

template <class C>
void visit_comprehension(CompatChecker& c, const C& comp) {
  bool first = true;
  for (const Comprehension* g : comp.generators) {
    if (first) visit_expression(c, g->iter);
    if (first) push_scope(c, CompatScopeKind::ComprehensionBody);
    if (!first) visit_expression(c, g->iter);
    first = false;
    bind_target(c, g->target, CompatBindingKind::Assignment);
    for (const Expr* cond : g->ifs) visit_expression(c, cond);
  }
  if (first) push_scope(c, CompatScopeKind::ComprehensionBody);
  if constexpr (requires { comp.key; }) {
    visit_expression(c, comp.key);
    visit_expression(c, comp.value);
  } else {
    visit_expression(c, comp.elt);
  }
  pop_scope(c);
}

void visit_call(CompatChecker& c, const ast::Call& call) {
  if (call.args.size() > 0 && is_typing_member(c, *call.func, "cast")) {
    visit_expression(c, call.func);
    visit_annotation(c, call.args[0]);
    for (std::size_t k = 1; k < call.args.size(); ++k) visit_expression(c, call.args[k]);
    return;
  }
  if (is_typing_member(c, *call.func, "TypeVar")) {
    visit_expression(c, call.func);
    for (std::size_t k = 1; k < call.args.size(); ++k) visit_annotation(c, call.args[k]);
    for (const Keyword* kw : call.keywords) {
      if (kw->arg && *kw->arg == "bound") {
        visit_annotation(c, kw->value);
      } else {
        visit_expression(c, kw->value);
      }
    }
    return;
  }
  for_each_child(call, [&](const Expr& child) { visit_expression(c, &child); });
}

}  // namespace

void visit_statements(CompatChecker& c, NodeList<Stmt*> stmts) {
  for (const Stmt* s : stmts) visit_statement(c, *s);
}

void visit_expression(CompatChecker& c, const Expr* e) {
  if (e == nullptr) return;
  ++c.steps;
  switch (e->kind) {
    case ExprKind::NamedExpr: {
      const auto& n = e->as<ast::NamedExpr>();
      visit_expression(c, n.value);
      if (const auto* name = n.target->get_if<ast::Name>()) {
        // Bound in the nearest enclosing scope that is not a comprehension.
        std::vector<uint64_t> cut;
        while (c.scope_stack.size() > 1 &&
               scope_at(c, c.scope_stack.back()).kind == CompatScopeKind::ComprehensionBody) {
          cut.push_back(c.scope_stack.back());
          c.scope_stack.pop_back();
          ++c.steps;
        }
        bind_name(c, CompatBindingKind::Assignment, name->loc, name->id.as_str());
        c.scope_stack.insert(c.scope_stack.end(), cut.rbegin(), cut.rend());
      }
      return;
    }
    case ExprKind::Lambda: {
      const auto& l = e->as<ast::Lambda>();
      for (const Expr* d : l.args->defaults) visit_expression(c, d);
      for (const Expr* d : l.args->kw_defaults) visit_expression(c, d);
      DeferredFunction work;
      work.kind = DeferredKind::FunctionBody;
      work.lambda_body = l.body;
      work.args = l.args;
      defer_work(c, std::move(work));
      return;
    }
    case ExprKind::ListComp: visit_comprehension(c, e->as<ast::ListComp>()); return;
    case ExprKind::SetComp: visit_comprehension(c, e->as<ast::SetComp>()); return;
    case ExprKind::GeneratorExp: visit_comprehension(c, e->as<ast::GeneratorExp>()); return;
    case ExprKind::DictComp: visit_comprehension(c, e->as<ast::DictComp>()); return;
    case ExprKind::Call: visit_call(c, e->as<ast::Call>()); return;
    case ExprKind::Name: {
      const auto& name = e->as<ast::Name>();
      if (e->ctx == ExprContext::Load) {
        resolve_name_load(c, name.id.as_str(), e->loc);
      } else if (e->ctx == ExprContext::Store) {
        bind_name(c, CompatBindingKind::Assignment, e->loc, name.id.as_str());
      }
      return;
    }
    default:
      for_each_child(*e, [&](const Expr& child) { visit_expression(c, &child); });
      return;
  }
}

}  // namespace qm
