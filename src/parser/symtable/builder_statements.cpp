// The builder's statement walk: definitions, classes, type aliases, type
// parameters, annotations (with the differences between grammar tiers),
// imports, try statements; and build_symbol_table.

#include "parser/symtable/builder.hpp"

namespace qm {

namespace symtable_detail {

// Visits the statements in source order and stops at the first one that fails, returning its
// status. An empty list succeeds.
Status SymbolTableBuilder::visit_statements(const NodeList<Stmt*>& list) {
  for (const Stmt* s : list) QM_SYMTABLE_TRY(visit_statement(*s));
  return {};
}

template <class F>
Status SymbolTableBuilder::in_conditional_block(F&& body) {
  // Below 3.14 the body runs without marking anything. At 3.14 the current scope is marked as
  // inside a conditional block while the body runs. The earlier value is then put back, even when
  // the body failed, so nested blocks unwind to the outer marking.
  if (tier_ != GrammarTier::Py314) return body();
  std::size_t scope = current_index();
  bool saved = table_.scopes[scope].in_conditional_block;
  table_.scopes[scope].in_conditional_block = true;
  Status r = body();
  table_.scopes[scope].in_conditional_block = saved;
  return r;
}

Status SymbolTableBuilder::visit_statement(const Stmt& s) {
  // Counts one step for each statement visited, before dispatching on its kind.
  ++steps_;
  switch (s.kind) {
    case StmtKind::FunctionDef: return visit_function_def(s.as<ast::FunctionDef>(), s, false);
    case StmtKind::AsyncFunctionDef: return visit_function_def(s.as<ast::AsyncFunctionDef>(), s, true);
    case StmtKind::ClassDef: return visit_class_def(s.as<ast::ClassDef>(), s);
    case StmtKind::Return: return visit_optional_expression(s.as<ast::Return>().value);
    case StmtKind::Delete: return visit_expressions(s.as<ast::Delete>().targets);
    case StmtKind::Assign: {
      auto& a = s.as<ast::Assign>();
      // Targets are visited before the value, so a name that is both stored and read (`x = x`) is
      // recorded when the target is seen. Symbols keep first-seen order.
      QM_SYMTABLE_TRY(visit_expressions(a.targets));
      return visit_expression(*a.value);
    }
    case StmtKind::TypeAlias: return visit_type_alias(s.as<ast::TypeAlias>(), s);
    case StmtKind::AugAssign: {
      auto& a = s.as<ast::AugAssign>();
      QM_SYMTABLE_TRY(visit_expression(*a.target));
      return visit_expression(*a.value);
    }
    case StmtKind::AnnAssign: return visit_ann_assign(s.as<ast::AnnAssign>(), s);
    case StmtKind::For:
    case StmtKind::AsyncFor: {
      const Expr* target;
      const Expr* iter;
      const NodeList<Stmt*>* body;
      const NodeList<Stmt*>* orelse;
      // Only For and AsyncFor reach this case, so when get_if finds no For, the statement must be
      // an AsyncFor.
      if (auto* x = s.get_if<ast::For>()) {
        target = x->target, iter = x->iter, body = &x->body, orelse = &x->orelse;
      } else {
        auto& y = s.as<ast::AsyncFor>();
        target = y.target, iter = y.iter, body = &y.body, orelse = &y.orelse;
      }
      // At 3.14 an 'async for' outside an async def is refused here, before its target or iterator
      // is visited. Earlier tiers do not check it in this walk.
      if (s.kind == StmtKind::AsyncFor && tier_ == GrammarTier::Py314 && !in_async_def()) {
        return error_at("'async for' outside async function", s.loc);
      }
      QM_SYMTABLE_TRY(visit_expression(*target));
      QM_SYMTABLE_TRY(visit_expression(*iter));
      // The target and the iterator are visited outside the conditional marking. Only the loop
      // body and its else clause are inside it.
      return in_conditional_block([&]() -> Status {
        QM_SYMTABLE_TRY(visit_statements(*body));
        return visit_statements(*orelse);
      });
    }
    case StmtKind::While:
    case StmtKind::If: {
      const Expr* test;
      const NodeList<Stmt*>* body;
      const NodeList<Stmt*>* orelse;
      if (auto* x = s.get_if<ast::While>()) {
        test = x->test, body = &x->body, orelse = &x->orelse;
      } else {
        auto& y = s.as<ast::If>();
        test = y.test, body = &y.body, orelse = &y.orelse;
      }
      QM_SYMTABLE_TRY(visit_expression(*test));
      return in_conditional_block([&]() -> Status {
        QM_SYMTABLE_TRY(visit_statements(*body));
        return visit_statements(*orelse);
      });
    }
    case StmtKind::With:
    case StmtKind::AsyncWith: {
      const NodeList<WithItem*>* items;
      const NodeList<Stmt*>* body;
      if (auto* x = s.get_if<ast::With>()) {
        items = &x->items, body = &x->body;
      } else {
        auto& y = s.as<ast::AsyncWith>();
        items = &y.items, body = &y.body;
        // This check runs before any item is visited. Unlike a for loop, the with items themselves
        // are visited inside the conditional marking.
        if (tier_ == GrammarTier::Py314 && !in_async_def()) {
          return error_at("'async with' outside async function", s.loc);
        }
      }
      return in_conditional_block([&]() -> Status {
        for (const WithItem* item : *items) {
          QM_SYMTABLE_TRY(visit_expression(*item->context_expr));
          QM_SYMTABLE_TRY(visit_optional_expression(item->optional_vars));
        }
        return visit_statements(*body);
      });
    }
    case StmtKind::Match: {
      auto& m = s.as<ast::Match>();
      QM_SYMTABLE_TRY(visit_expression(*m.subject));
      return in_conditional_block([&]() -> Status {
        // Each case visits its pattern, then its guard, then its body. All cases share one
        // conditional marking.
        for (const MatchCase* c : m.cases) {
          QM_SYMTABLE_TRY(visit_pattern(*c->pattern));
          QM_SYMTABLE_TRY(visit_optional_expression(c->guard));
          QM_SYMTABLE_TRY(visit_statements(c->body));
        }
        return {};
      });
    }
    case StmtKind::Raise: {
      auto& r = s.as<ast::Raise>();
      QM_SYMTABLE_TRY(visit_optional_expression(r.exc));
      return visit_optional_expression(r.cause);
    }
    case StmtKind::Try: return in_conditional_block([&] { return visit_try(s.as<ast::Try>()); });
    case StmtKind::TryStar: return in_conditional_block([&] { return visit_try(s.as<ast::TryStar>()); });
    case StmtKind::Assert: {
      auto& a = s.as<ast::Assert>();
      QM_SYMTABLE_TRY(visit_expression(*a.test));
      return visit_optional_expression(a.msg);
    }
    case StmtKind::Import:
      for (const Alias* a : s.as<ast::Import>().names) QM_SYMTABLE_TRY(visit_import_alias(*a));
      return {};
    case StmtKind::ImportFrom: {
      // 3.14 refuses, while it builds the table, a 'from __future__' import
      // after the leading block (earlier tiers leave it to the compiler),
      // once its names are bound: 'import *' outside the module and a name
      // bound as __debug__ are refused first.
      auto& f = s.as<ast::ImportFrom>();
      for (const Alias* a : f.names) QM_SYMTABLE_TRY(visit_import_alias(*a));
      if (tier_ == GrammarTier::Py314 && f.level == 0 && f.module && *f.module == "__future__" &&
          s.loc.line > future_line_) {
        return error_at("from __future__ imports must occur at the beginning of the file", s.loc);
      }
      return {};
    }
    case StmtKind::Global: return visit_global_nonlocal(s.as<ast::Global>().names, true, s.loc);
    case StmtKind::Nonlocal: return visit_global_nonlocal(s.as<ast::Nonlocal>().names, false, s.loc);
    case StmtKind::Expr: return visit_expression(*s.as<ast::ExprStmt>().value);
    case StmtKind::Pass:
    case StmtKind::Break:
    case StmtKind::Continue: return {};
  }
  // Reached only for a kind the switch does not list. Every listed case returns.
  internal_failure("statement of unknown kind");
}

template <class TryNode>
Status SymbolTableBuilder::visit_try(const TryNode& t) {
  // The try body is always visited first and the finally body last. Only the order of the handlers
  // and the else clause depends on the tier.
  QM_SYMTABLE_TRY(visit_statements(t.body));
  auto handlers = [&]() -> Status {
    for (const ExceptHandler* h : t.handlers) QM_SYMTABLE_TRY(visit_except_handler(*h));
    return {};
  };
  // At 3.12 the else clause comes before the handlers; later tiers visit the handlers first. This
  // changes first-seen order. In 'try: pass / except E as e: pass / else: y = 1', 3.12 records y
  // before e.
  if (tier_ == GrammarTier::Py312) {
    QM_SYMTABLE_TRY(visit_statements(t.orelse));
    QM_SYMTABLE_TRY(handlers());
  } else {
    QM_SYMTABLE_TRY(handlers());
    QM_SYMTABLE_TRY(visit_statements(t.orelse));
  }
  return visit_statements(t.finalbody);
}

Status SymbolTableBuilder::visit_except_handler(const ExceptHandler& h) {
  QM_SYMTABLE_TRY(visit_optional_expression(h.type));
  // The 'as' name is bound as a local of the current scope after the exception type is visited and
  // before the handler body.
  if (h.name) QM_SYMTABLE_TRY(add_def_current(h.name->as_str(), SymbolFlags::DefLocal, h.loc));
  return visit_statements(h.body);
}

Status SymbolTableBuilder::visit_import_alias(const Alias& a) {
  // Only the first dotted component is bound. 'import a.b.c' binds a, while 'import a.b as c'
  // binds c. When there is no dot, find returns npos and substr keeps the whole text.
  std::string_view stored = a.asname ? a.asname->as_str() : a.name.as_str();
  std::string_view bound = stored.substr(0, stored.find('.'));
  // A star import binds nothing. It is allowed only when the current scope is the module scope.
  if (bound == "*") {
    if (current_scope().kind != ScopeKind::Module) return error_at("import * only allowed at module level", a.loc);
    return {};
  }
  return add_def_current(bound, SymbolFlags::DefImport, a.loc);
}

Status SymbolTableBuilder::visit_ann_assign(const ast::AnnAssign& a, const Stmt& s) {
  if (const auto* name = a.target->get_if<ast::Name>()) {
    std::string_view id = name->id.as_str();
    // The flags are read before this statement binds anything. A global or nonlocal declared
    // earlier in the same scope is therefore seen.
    std::uint32_t cur = current_flags(id);
    // Scope index 0 is the module scope. There, a simple annotated name that is declared global is
    // not refused.
    if (a.simple && (cur & (SymbolFlags::DefGlobal | SymbolFlags::DefNonlocal)) && current_index() != 0) {
      return error_at(fmt::format("annotated name '{}' can't be {}", id,
                                  (cur & SymbolFlags::DefGlobal) ? "global" : "nonlocal"),
                      s.loc);
    }
    // A simple target is recorded as annotated and local. A non-simple name target is bound only
    // when a value is assigned; with no value, nothing is added for the name.
    if (a.simple) {
      QM_SYMTABLE_TRY(add_def_current(id, SymbolFlags::DefAnnot | SymbolFlags::DefLocal, a.target->loc));
    } else if (a.value != nullptr) {
      QM_SYMTABLE_TRY(add_def_current(id, SymbolFlags::DefLocal, a.target->loc));
    }
  } else {
    QM_SYMTABLE_TRY(visit_expression(*a.target));
  }
  // The annotation is visited after the target and before the value.
  QM_SYMTABLE_TRY(visit_annotation(*a.annotation));
  return visit_optional_expression(a.value);
}

Status SymbolTableBuilder::visit_annotation(const Expr& annotation) {
  // Before 3.14 the annotation is visited in the current scope. Under the future import it is
  // visited instead in a fresh "_annotation" scope, opened and closed for each annotation.
  if (tier_ != GrammarTier::Py314) {
    if (future_annotations_) enter_scope(ScopeKind::Annotation, "_annotation", annotation.loc.line);
    QM_SYMTABLE_TRY(visit_expression(annotation));
    if (future_annotations_) leave_scope();
    return {};
  }
  std::size_t owner = current_index();
  ScopeKind owner_kind = table_.scopes[owner].kind;
  // At 3.14 a module scope always gets one use of __conditional_annotations__. A class scope gets
  // it only when an annotation appears inside a conditional block. has_conditional_annotations
  // keeps the use from being added a second time.
  if (((owner_kind == ScopeKind::Class && table_.scopes[owner].in_conditional_block) ||
       owner_kind == ScopeKind::Module) &&
      !table_.scopes[owner].has_conditional_annotations) {
    table_.scopes[owner].has_conditional_annotations = true;
    QM_SYMTABLE_TRY(add_def_current("__conditional_annotations__", SymbolFlags::Use, annotation.loc));
  }
  std::size_t scope;
  // All variable annotations of one owner share a single "__annotate__" scope. The first one
  // creates it and records its index. Later ones push that index back onto the stack, so
  // leave_scope pops it without creating a second entry.
  if (auto existing = table_.scopes[owner].annotation_scope) {
    scope = static_cast<std::size_t>(*existing);
    stack_.push_back(scope);
  } else {
    enter_scope(ScopeKind::Annotation, "__annotate__", annotation.loc.line);
    scope = current_index();
    table_.scopes[owner].annotation_scope = scope;
    // A class's annotation scope sees the class's names through __classdict__, except under the
    // future import.
    if (owner_kind == ScopeKind::Class && !future_annotations_) {
      table_.scopes[scope].can_see_class_scope = true;
      QM_SYMTABLE_TRY(add_def_current("__classdict__", SymbolFlags::Use, annotation.loc));
    }
  }
  // Annotations owned by a function scope are marked unevaluated while they are visited. Those of
  // modules and classes are not.
  if (owner_kind == ScopeKind::Function) {
    table_.scopes[scope].in_unevaluated_annotation = true;
    QM_SYMTABLE_TRY(visit_expression(annotation));
    table_.scopes[scope].in_unevaluated_annotation = false;
  } else {
    QM_SYMTABLE_TRY(visit_expression(annotation));
  }
  leave_scope();
  return {};
}

Status SymbolTableBuilder::visit_argument_annotations(const Arguments& args) {
  // Visits only annotations, never defaults or parameter names. A missing *args or **kwargs (null)
  // and an unannotated parameter are skipped. The order is positional-only, regular, *args,
  // **kwargs, keyword-only.
  auto one = [&](const Arg* a) { return a && a->annotation ? visit_expression(*a->annotation) : Status{}; };
  for (const Arg* a : args.posonlyargs) QM_SYMTABLE_TRY(one(a));
  for (const Arg* a : args.args) QM_SYMTABLE_TRY(one(a));
  QM_SYMTABLE_TRY(one(args.vararg));
  QM_SYMTABLE_TRY(one(args.kwarg));
  for (const Arg* a : args.kwonlyargs) QM_SYMTABLE_TRY(one(a));
  return {};
}

template <class Def>
Status SymbolTableBuilder::visit_function_def(const Def& def, const Stmt& s, bool is_async) {
  std::string_view name = def.name.as_str();
  const Arguments& args = *def.args;
  // The function's name is bound, and its defaults and decorators are visited, in the enclosing
  // scope before any type-parameter scope opens. That is why they cannot see the type parameters.
  QM_SYMTABLE_TRY(add_def_current(name, SymbolFlags::DefLocal, s.loc));
  QM_SYMTABLE_TRY(visit_defaults(args));
  QM_SYMTABLE_TRY(visit_expressions(def.decorator_list));
  bool generic = !def.type_params.empty();
  if (generic) {
    bool has_kwdefaults = false;
    // Any non-null keyword-only default counts. 'def f[T](*, a=1)' defines both .defaults and
    // .kwdefaults, because .defaults is always requested for a generic function.
    for (const Expr* d : args.kw_defaults) has_kwdefaults = has_kwdefaults || d != nullptr;
    enter_type_params_scope(name, true, has_kwdefaults, false, s.loc);
    QM_SYMTABLE_TRY(visit_type_params(def.type_params));
  }
  if (tier_ != GrammarTier::Py314) {
    if (future_annotations_) enter_scope(ScopeKind::Annotation, "_annotation", s.loc.line);
    QM_SYMTABLE_TRY(visit_argument_annotations(args));
    if (future_annotations_) leave_scope();
    // Before 3.14 only the return annotation goes through visit_annotation. The parameter
    // annotations use the single "_annotation" scope opened above.
    if (def.returns) QM_SYMTABLE_TRY(visit_annotation(*def.returns));
  } else {
    const ScopeEntry& enclosing = current_scope();
    // This is read before enter_scope, because afterwards current_scope is the new annotation
    // scope. An enclosing scope that itself sees the class, such as the type-parameter scope of a
    // generic method, passes that visibility on.
    bool sees_class = enclosing.kind == ScopeKind::Class || enclosing.can_see_class_scope;
    // At 3.14 one "__annotate__" scope holds all parameter annotations and the return annotation
    // of this function.
    enter_scope(ScopeKind::Annotation, "__annotate__", s.loc.line);
    if (sees_class) {
      current_scope().can_see_class_scope = true;
      QM_SYMTABLE_TRY(add_def_current("__classdict__", SymbolFlags::Use, s.loc));
    }
    QM_SYMTABLE_TRY(visit_argument_annotations(args));
    QM_SYMTABLE_TRY(visit_optional_expression(def.returns));
    leave_scope();
  }
  // The function scope opens inside the type-parameter scope when there is one. The two are closed
  // in reverse order below.
  enter_scope(ScopeKind::Function, name, s.loc.line);
  if (is_async) current_scope().coroutine = true;
  QM_SYMTABLE_TRY(visit_parameters(args));
  QM_SYMTABLE_TRY(visit_statements(def.body));
  leave_scope();
  if (generic) leave_scope();
  return {};
}

Status SymbolTableBuilder::visit_class_def(const ast::ClassDef& c, const Stmt& s) {
  std::string_view name = c.name.as_str();
  QM_SYMTABLE_TRY(add_def_current(name, SymbolFlags::DefLocal, s.loc));
  QM_SYMTABLE_TRY(visit_expressions(c.decorator_list));
  // private_name_ is saved before the type-parameter scope opens, because enter_type_params_scope
  // sets it to this class's name for a generic class. Bases and keywords are then mangled with it.
  std::optional<SmallStr> saved = private_name_;
  bool generic = !c.type_params.empty();
  if (generic) {
    enter_type_params_scope(name, false, false, true, s.loc);
    QM_SYMTABLE_TRY(visit_type_params(c.type_params));
  }
  QM_SYMTABLE_TRY(visit_expressions(c.bases));
  QM_SYMTABLE_TRY(check_keyword_names(c.keywords));
  QM_SYMTABLE_TRY(visit_keywords(c.keywords));
  enter_scope(ScopeKind::Class, name, s.loc.line);
  // The class body mangles names with this class's name. The outer name is put back after the body
  // and before the class scope closes.
  private_name_ = c.name;
  if (generic) {
    // A generic class body binds __type_params__ and reads the .type_params defined in its
    // type-parameter scope.
    QM_SYMTABLE_TRY(add_def_current("__type_params__", SymbolFlags::DefLocal, s.loc));
    QM_SYMTABLE_TRY(add_def_current(".type_params", SymbolFlags::Use, s.loc));
  }
  QM_SYMTABLE_TRY(visit_statements(c.body));
  private_name_ = std::move(saved);
  leave_scope();
  if (generic) leave_scope();
  return {};
}

Status SymbolTableBuilder::visit_type_alias(const ast::TypeAlias& t, const Stmt& s) {
  QM_SYMTABLE_TRY(visit_expression(*t.name));
  // The alias name must be a Name node. It is visited first, in the current scope.
  std::string_view name = t.name->as<ast::Name>().id.as_str();
  // This is taken before any type-parameter scope opens, so the alias value sees the class only
  // when the statement stands directly in a class body.
  bool in_class = current_scope().kind == ScopeKind::Class;
  bool generic = !t.type_params.empty();
  if (generic) {
    enter_type_params_scope(name, false, false, false, s.loc);
    QM_SYMTABLE_TRY(visit_type_params(t.type_params));
  }
  enter_scope(ScopeKind::TypeAlias, name, s.loc.line);
  if (in_class) {
    current_scope().can_see_class_scope = true;
    QM_SYMTABLE_TRY(add_def_current("__classdict__", SymbolFlags::Use, t.value->loc));
  }
  QM_SYMTABLE_TRY(visit_expression(*t.value));
  leave_scope();
  if (generic) leave_scope();
  return {};
}

void SymbolTableBuilder::enter_type_params_scope(std::string_view name, bool has_defaults, bool has_kwdefaults,
                                                 bool is_class, const Loc& pos) {
  // This is read before the new scope is entered. Type parameters declared in a class body see
  // that class through __classdict__.
  bool in_class = current_scope().kind == ScopeKind::Class;
  enter_scope(ScopeKind::TypeParams, name, pos.line);
  // None of these can fail: the scope is new and dotted names are never mangled.
  auto def = [&](std::string_view n, std::uint32_t f) { (void)add_def_current(n, f, pos); };
  if (in_class) {
    current_scope().can_see_class_scope = true;
    def("__classdict__", SymbolFlags::Use);
  }
  // For a class, .type_params and .generic_base are each defined and then used. private_name_ is
  // set to the class name so the parameters themselves are mangled with it.
  if (is_class) {
    def(".type_params", SymbolFlags::DefLocal);
    def(".type_params", SymbolFlags::Use);
    private_name_ = SmallStr(name);
    def(".generic_base", SymbolFlags::DefLocal);
    def(".generic_base", SymbolFlags::Use);
  }
  // These are defined as parameters of the type-parameter scope. They are requested only for a
  // generic def.
  if (has_defaults) def(".defaults", SymbolFlags::DefParam);
  if (has_kwdefaults) def(".kwdefaults", SymbolFlags::DefParam);
}

Status SymbolTableBuilder::visit_type_params(const NodeList<TypeParam*>& params) {
  for (const TypeParam* p : params) {
    QM_SYMTABLE_TRY(visit(*p, [&](const auto& node) -> Status {
      std::string_view name = node.name.as_str();
      // The name is bound before the reserved-name check. Below, 3.12 accepts a parameter named
      // __classdict__, while later tiers refuse it.
      QM_SYMTABLE_TRY(add_def_current(name, SymbolFlags::DefTypeParam | SymbolFlags::DefLocal, p->loc));
      if (tier_ != GrammarTier::Py312 && name == "__classdict__") {
        return error_at("reserved name '__classdict__' cannot be used for type parameter", p->loc);
      }
      using T = std::decay_t<decltype(node)>;
      std::string_view default_text;
      if constexpr (std::is_same_v<T, ast::TypeVar>) {
        if (node.bound) {
          // A tuple in the bound position is treated as constraints. It is only described
          // differently from a single bound.
          bool constraints = node.bound->kind == ExprKind::Tuple;
          QM_SYMTABLE_TRY(visit_type_param_bound(name, *node.bound,
                                                 constraints ? "a TypeVar constraint" : "a TypeVar bound", p->loc));
        }
        default_text = "a TypeVar default";
      } else if constexpr (std::is_same_v<T, ast::ParamSpec>) {
        default_text = "a ParamSpec default";
      } else {
        default_text = "a TypeVarTuple default";
      }
      // A default is visited for every kind of type parameter, each with its own description.
      if (node.default_value) {
        QM_SYMTABLE_TRY(visit_type_param_bound(name, *node.default_value, default_text, p->loc));
      }
      return {};
    }));
  }
  return {};
}

Status SymbolTableBuilder::visit_type_param_bound(std::string_view name, const Expr& bound,
                                                  std::string_view description, const Loc& param_pos) {
  // The new scope takes its class visibility from the scope it opens in, normally the
  // type-parameter scope.
  bool sees_class = current_scope().can_see_class_scope;
  // The recorded line is the parameter's line at 3.12 and the bound's own line on later tiers.
  enter_scope(ScopeKind::TypeVarBound, name, tier_ == GrammarTier::Py312 ? param_pos.line : bound.loc.line);
  current_scope().can_see_class_scope = sees_class;
  current_scope().description = std::string(description);
  if (sees_class) QM_SYMTABLE_TRY(add_def_current("__classdict__", SymbolFlags::Use, bound.loc));
  QM_SYMTABLE_TRY(visit_expression(bound));
  leave_scope();
  return {};
}

}  // namespace symtable_detail

CompileResult<SymbolTable> build_symbol_table(NodeList<Stmt*> statements, bool future_annotations,
                                              GrammarTier tier) {
  symtable_detail::SymbolTableBuilder builder(future_annotations, tier);
  // Reserves room for the module scope plus one scope per top-level statement. More scopes are
  // still appended as needed.
  builder.reserve_scopes(statements.size() + 1);
  if (tier == GrammarTier::Py314) {
    // A refusal here is the caller's to report first (check_future_imports).
    builder.set_future_line(check_future_imports(statements).value_or(0));
  }
  builder.enter_scope(ScopeKind::Module, "top", 0);
  QM_SYMTABLE_TRY(builder.visit_statements(statements));
  builder.leave_scope();
  return builder.take_table();
}

}  // namespace qm
