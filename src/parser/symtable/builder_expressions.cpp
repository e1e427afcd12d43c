// The builder's expression walk: names read and bound, lambdas,
// comprehensions, assignment expressions, yield and await; parameters and
// match patterns.

#include "parser/symtable/builder.hpp"

namespace qm::symtable_detail {

// Visits each expression in order and stops at the first error, which is passed back unchanged.
Status SymbolTableBuilder::visit_expressions(const NodeList<Expr*>& list) {
  for (const Expr* e : list) QM_SYMTABLE_TRY(visit_expression(*e));
  return {};
}

// Only the keyword values are walked here. The __debug__ check on keyword names is done separately
// by check_keyword_names.
Status SymbolTableBuilder::visit_keywords(const NodeList<Keyword*>& keywords) {
  for (const Keyword* k : keywords) QM_SYMTABLE_TRY(visit_expression(*k->value));
  return {};
}

// Dispatches on the expression kind and walks children left to right in the current scope. Only
// lambdas and comprehensions open new scopes. Names are recorded only at Name nodes, through
// visit_name.
Status SymbolTableBuilder::visit_expression(const Expr& e) {
  switch (e.kind) {
    case ExprKind::BoolOp: return visit_expressions(e.as<ast::BoolOp>().values);
    // The annotation-block check runs before anything is recorded, so a walrus inside an
    // annotation, TypeVar bound, type alias or generic definition fails without binding its
    // target.
    case ExprKind::NamedExpr: {
      auto& n = e.as<ast::NamedExpr>();
      QM_SYMTABLE_TRY(check_annotation_block("named expression", e.loc));
      return visit_named_expr(e, *n.target, *n.value);
    }
    case ExprKind::BinOp: {
      auto& b = e.as<ast::BinOp>();
      QM_SYMTABLE_TRY(visit_expression(*b.left));
      return visit_expression(*b.right);
    }
    case ExprKind::UnaryOp: return visit_expression(*e.as<ast::UnaryOp>().operand);
    case ExprKind::Lambda: return visit_lambda(e.as<ast::Lambda>(), e);
    case ExprKind::IfExp: {
      auto& i = e.as<ast::IfExp>();
      QM_SYMTABLE_TRY(visit_expression(*i.test));
      QM_SYMTABLE_TRY(visit_expression(*i.body));
      return visit_expression(*i.orelse);
    }
    case ExprKind::Dict: {
      auto& d = e.as<ast::Dict>();
      // A null key comes from a '**mapping' entry in a dict display, so it is skipped, while its
      // value is still visited from the values list.
      for (const Expr* k : d.keys) QM_SYMTABLE_TRY(visit_optional_expression(k));
      return visit_expressions(d.values);
    }
    case ExprKind::Set: return visit_expressions(e.as<ast::Set>().elts);
    case ExprKind::ListComp: {
      auto& c = e.as<ast::ListComp>();
      return visit_comprehension(e, "listcomp", ComprehensionKind::List, c.generators, c.elt, nullptr);
    }
    case ExprKind::SetComp: {
      auto& c = e.as<ast::SetComp>();
      return visit_comprehension(e, "setcomp", ComprehensionKind::Set, c.generators, c.elt, nullptr);
    }
    case ExprKind::DictComp: {
      auto& c = e.as<ast::DictComp>();
      return visit_comprehension(e, "dictcomp", ComprehensionKind::Dict, c.generators, c.key, c.value);
    }
    case ExprKind::GeneratorExp: {
      auto& c = e.as<ast::GeneratorExp>();
      return visit_comprehension(e, "genexpr", ComprehensionKind::Generator, c.generators, c.elt, nullptr);
    }
    // The order matters: the placement checks come first, then the operand is walked, and only
    // then is the current scope marked as a coroutine. Inside a comprehension that scope is the
    // comprehension itself.
    case ExprKind::Await: {
      QM_SYMTABLE_TRY(check_annotation_block("await expression", e.loc));
      QM_SYMTABLE_TRY(check_await(e));
      QM_SYMTABLE_TRY(visit_expression(*e.as<ast::Await>().value));
      current_scope().coroutine = true;
      return {};
    }
    // mark_yield runs after the value is walked, so names inside a rejected yield have already
    // been recorded when the error is returned.
    case ExprKind::Yield: {
      QM_SYMTABLE_TRY(check_annotation_block("yield expression", e.loc));
      QM_SYMTABLE_TRY(visit_optional_expression(e.as<ast::Yield>().value));
      return mark_yield(e);
    }
    case ExprKind::YieldFrom: {
      QM_SYMTABLE_TRY(check_annotation_block("yield expression", e.loc));
      QM_SYMTABLE_TRY(visit_expression(*e.as<ast::YieldFrom>().value));
      return mark_yield(e);
    }
    case ExprKind::Compare: {
      auto& c = e.as<ast::Compare>();
      QM_SYMTABLE_TRY(visit_expression(*c.left));
      return visit_expressions(c.comparators);
    }
    case ExprKind::Call: {
      auto& c = e.as<ast::Call>();
      QM_SYMTABLE_TRY(visit_expression(*c.func));
      QM_SYMTABLE_TRY(visit_expressions(c.args));
      // Keyword names are checked before any keyword value is walked, so 'f(__debug__=g())' fails
      // at 3.14 before 'g' is recorded.
      QM_SYMTABLE_TRY(check_keyword_names(c.keywords));
      return visit_keywords(c.keywords);
    }
    case ExprKind::FormattedValue: {
      auto& f = e.as<ast::FormattedValue>();
      QM_SYMTABLE_TRY(visit_expression(*f.value));
      return visit_optional_expression(f.format_spec);
    }
    case ExprKind::Interpolation: {
      auto& f = e.as<ast::Interpolation>();
      QM_SYMTABLE_TRY(visit_expression(*f.value));
      return visit_optional_expression(f.format_spec);
    }
    case ExprKind::JoinedStr: return visit_expressions(e.as<ast::JoinedStr>().values);
    case ExprKind::TemplateStr: return visit_expressions(e.as<ast::TemplateStr>().values);
    case ExprKind::Constant: return {};
    // Storing to or deleting an attribute named __debug__ is refused at 3.14, but a load such as
    // 'x.__debug__' is allowed. The object expression is always walked as a read.
    case ExprKind::Attribute: {
      auto& a = e.as<ast::Attribute>();
      if (e.ctx != ExprContext::Load) QM_SYMTABLE_TRY(check_name(a.attr.as_str(), e.loc, e.ctx == ExprContext::Del));
      return visit_expression(*a.value);
    }
    case ExprKind::Subscript: {
      auto& s = e.as<ast::Subscript>();
      QM_SYMTABLE_TRY(visit_expression(*s.value));
      return visit_expression(*s.slice);
    }
    case ExprKind::Starred: return visit_expression(*e.as<ast::Starred>().value);
    case ExprKind::Name: return visit_name(e.as<ast::Name>(), e);
    case ExprKind::List: return visit_expressions(e.as<ast::List>().elts);
    case ExprKind::Tuple: return visit_expressions(e.as<ast::Tuple>().elts);
    case ExprKind::Slice: {
      auto& s = e.as<ast::Slice>();
      QM_SYMTABLE_TRY(visit_optional_expression(s.lower));
      QM_SYMTABLE_TRY(visit_optional_expression(s.upper));
      return visit_optional_expression(s.step);
    }
  }
  // Reached only when the kind value lies outside the enumeration, since every case above returns.
  internal_failure("expression of unknown kind");
}

// Inside an annotation that is never evaluated, no name is recorded at all.
Status SymbolTableBuilder::visit_name(const ast::Name& n, const Expr& e) {
  if (current_scope().in_unevaluated_annotation) return {};
  if (e.ctx == ExprContext::Del) QM_SYMTABLE_TRY(check_name(n.id.as_str(), e.loc, true));
  // Store and Del contexts both define a local; Load records a use.
  if (e.ctx != ExprContext::Load) return add_def_current(n.id.as_str(), SymbolFlags::DefLocal, e.loc);
  // Reading 'super' inside a function-like scope also records a use of '__class__'. That use is
  // what lets the code above resolve an implicit class cell for it.
  QM_SYMTABLE_TRY(add_def_current(n.id.as_str(), SymbolFlags::Use, e.loc));
  if (current_scope().function_like && n.id == "super") {
    return add_def_current("__class__", SymbolFlags::Use, e.loc);
  }
  return {};
}

Status SymbolTableBuilder::visit_lambda(const ast::Lambda& l, const Expr& e) {
  // 3.12 refuses lambdas and comprehensions in the annotation scopes that see
  // a class; later versions compile them (such a comprehension keeps its own
  // scope, see the analysis).
  if (tier_ == GrammarTier::Py312 && current_scope().can_see_class_scope) {
    return error_at("Cannot use lambda in annotation scope within class scope", e.loc);
  }
  // Default values are evaluated where the lambda is written, so they are walked in the enclosing
  // scope before the lambda's own scope is opened.
  QM_SYMTABLE_TRY(visit_defaults(*l.args));
  enter_scope(ScopeKind::Function, "lambda", e.loc.line);
  QM_SYMTABLE_TRY(visit_parameters(*l.args));
  QM_SYMTABLE_TRY(visit_expression(*l.body));
  leave_scope();
  return {};
}

// kw_defaults holds one slot per keyword-only parameter, and a slot is null when that parameter
// has no default.
Status SymbolTableBuilder::visit_defaults(const Arguments& args) {
  QM_SYMTABLE_TRY(visit_expressions(args.defaults));
  for (const Expr* d : args.kw_defaults) QM_SYMTABLE_TRY(visit_optional_expression(d));
  return {};
}

// Binds parameters in a fixed order: positional-only, regular, keyword-only, then *args and
// **kwargs. add_def reports a repeated parameter name as a duplicate argument.
Status SymbolTableBuilder::visit_parameters(const Arguments& args) {
  auto define = [&](const Arg* a) { return add_def_current(a->arg.as_str(), SymbolFlags::DefParam, a->loc); };
  for (const Arg* a : args.posonlyargs) QM_SYMTABLE_TRY(define(a));
  for (const Arg* a : args.args) QM_SYMTABLE_TRY(define(a));
  for (const Arg* a : args.kwonlyargs) QM_SYMTABLE_TRY(define(a));
  if (args.vararg) QM_SYMTABLE_TRY(define(args.vararg));
  if (args.kwarg) QM_SYMTABLE_TRY(define(args.kwarg));
  return {};
}

Status SymbolTableBuilder::visit_comprehension(const Expr& e, std::string_view scope_name, ComprehensionKind kind,
                                               const NodeList<Comprehension*>& generators, const Expr* element,
                                               const Expr* value) {
  if (tier_ == GrammarTier::Py312 && current_scope().can_see_class_scope) {
    return error_at("Cannot use comprehension in annotation scope within class scope", e.loc);
  }
  // With no generators, neither a scope nor the element is visited.
  if (generators.empty()) return {};
  const Comprehension& first = *generators[0];
  // Only the first iterable is evaluated in the enclosing scope. Raising comp_iter_expr there
  // makes visit_named_expr refuse a walrus in it. enter_scope copies the counter into nested
  // scopes, so a lambda inside the iterable is covered too.
  std::size_t outer = current_index();
  table_.scopes[outer].comp_iter_expr++;
  QM_SYMTABLE_TRY(visit_expression(*first.iter));
  table_.scopes[outer].comp_iter_expr--;

  enter_scope(ScopeKind::Function, scope_name, e.loc.line);
  std::size_t inner = current_index();
  table_.scopes[inner].comprehension = kind;
  if (first.is_async) table_.scopes[inner].coroutine = true;
  // '.0' is the comprehension's implicit parameter, which stands for the first iterable already
  // evaluated outside.
  QM_SYMTABLE_TRY(add_def_current(".0", SymbolFlags::DefParam, e.loc));
  // While comp_iter_target is set, add_def tags each bound name with DefCompIter. That tag later
  // lets a walrus detect an attempt to rebind an iteration variable.
  table_.scopes[inner].comp_iter_target = true;
  QM_SYMTABLE_TRY(visit_expression(*first.target));
  table_.scopes[inner].comp_iter_target = false;
  QM_SYMTABLE_TRY(visit_expressions(first.ifs));
  // The later generators run entirely inside the comprehension scope. Their targets are tagged the
  // same way, and their iterables raise comp_iter_expr on the inner scope.
  for (std::size_t i = 1; i < generators.size(); ++i) {
    const Comprehension& g = *generators[i];
    table_.scopes[inner].comp_iter_target = true;
    QM_SYMTABLE_TRY(visit_expression(*g.target));
    table_.scopes[inner].comp_iter_target = false;
    table_.scopes[inner].comp_iter_expr++;
    QM_SYMTABLE_TRY(visit_expression(*g.iter));
    table_.scopes[inner].comp_iter_expr--;
    QM_SYMTABLE_TRY(visit_expressions(g.ifs));
    if (g.is_async) table_.scopes[inner].coroutine = true;
  }
  // For a dict comprehension the value is visited before the key. For the other kinds, value is
  // null and only the element is visited.
  if (value != nullptr) {
    QM_SYMTABLE_TRY(visit_expression(*value));
    QM_SYMTABLE_TRY(visit_expression(*element));
  } else {
    QM_SYMTABLE_TRY(visit_expression(*element));
  }
  bool is_generator = kind == ComprehensionKind::Generator;
  // The flag is overwritten by kind here. A yield inside the comprehension has already failed in
  // mark_yield.
  table_.scopes[inner].generator = is_generator;
  leave_scope();
  // From 3.14 on, an asynchronous list, set or dict comprehension must stand in
  // an async def or in another comprehension.
  if (tier_ == GrammarTier::Py314 && !is_generator && table_.scopes[inner].coroutine &&
      !in_async_def() && current_scope().comprehension == ComprehensionKind::None) {
    return error_at("asynchronous comprehension outside of an asynchronous function", e.loc);
  }
  // An async list, set or dict comprehension makes the enclosing scope a coroutine too. An async
  // generator expression does not.
  if (!is_generator && table_.scopes[inner].coroutine) current_scope().coroutine = true;
  return {};
}

// A walrus target inside a comprehension binds in the nearest enclosing scope that is not a
// comprehension. Annotation scopes are also skipped on the way out. The comprehension scope gets a
// matching global or nonlocal declaration.
Status SymbolTableBuilder::visit_named_expr(const Expr& e, const Expr& target, const Expr& value) {
  if (current_scope().comp_iter_expr > 0) {
    return error_at("assignment expression cannot be used in a comprehension iterable expression", e.loc);
  }
  const auto* name = target.get_if<ast::Name>();
  if (current_scope().comprehension != ComprehensionKind::None && name != nullptr) {
    std::string_view id = name->id.as_str();
    // The name is mangled here only to look up flags already stored. add_def and record_directive
    // mangle the plain id again themselves.
    std::string mangled = mangle_private_name(private_name_, id);
    // Walks the scope stack from the innermost scope outward.
    for (std::size_t i = stack_.size(); i-- > 0;) {
      std::size_t index = stack_[i];
      const ScopeEntry& s = table_.scopes[index];
      std::uint32_t f = s.symbol_flags(mangled);
      if (s.comprehension != ComprehensionKind::None) {
        // Example: in '[(i := 0) for i in a]', 'i' carries DefCompIter and DefLocal in the
        // comprehension, so the walrus is refused.
        if ((f & SymbolFlags::DefCompIter) && (f & SymbolFlags::DefLocal)) {
          return error_at(fmt::format("assignment expression cannot rebind comprehension iteration variable '{}'", id),
                          target.loc);
        }
        continue;
      }
      switch (s.kind) {
        case ScopeKind::Function: {
          // If the function already declares the name global, the comprehension declares it global
          // too. Otherwise it is declared nonlocal and the function gets a local binding for it.
          QM_SYMTABLE_TRY(add_def_current(
              id, (f & SymbolFlags::DefGlobal) ? SymbolFlags::DefGlobal : SymbolFlags::DefNonlocal, target.loc));
          record_directive(id, target.loc);
          QM_SYMTABLE_TRY(add_def(index, id, SymbolFlags::DefLocal, target.loc));
          break;
        }
        case ScopeKind::Module: {
          QM_SYMTABLE_TRY(add_def_current(id, SymbolFlags::DefGlobal, target.loc));
          record_directive(id, target.loc);
          QM_SYMTABLE_TRY(add_def(index, id, SymbolFlags::DefGlobal, target.loc));
          break;
        }
        // This continue applies to the for loop, not the switch, so the search moves on to the
        // next outer scope.
        case ScopeKind::Annotation: continue;
        case ScopeKind::Class:
          return error_at("assignment expression within a comprehension cannot be used in a class body", target.loc);
        case ScopeKind::TypeVarBound:
          return error_at("assignment expression within a comprehension cannot be used in a TypeVar bound",
                          target.loc);
        case ScopeKind::TypeAlias:
          return error_at("assignment expression within a comprehension cannot be used in a type alias", target.loc);
        case ScopeKind::TypeParams:
          return error_at(
              "assignment expression within a comprehension cannot be used within the definition of a generic",
              target.loc);
      }
      // Reached only after a Function or Module scope has been handled, which ends the search.
      break;
    }
  }
  // The value is walked before the target. The target's Store visit then adds DefLocal in the
  // current scope on top of any declaration made above.
  QM_SYMTABLE_TRY(visit_expression(value));
  return visit_expression(target);
}

bool SymbolTableBuilder::in_async_def() {
  // The coroutine flag of a def scope (not a lambda or comprehension) is set at
  // its creation for 'async def'; in a plain def every other way of setting it
  // is refused first at this tier.
  const ScopeEntry& s = current_scope();
  return s.kind == ScopeKind::Function && s.coroutine && s.comprehension == ComprehensionKind::None;
}

// Earlier tiers accept every await here. At 3.14, await inside a comprehension is allowed whatever
// encloses it, and the comprehension scope becomes a coroutine in visit_expression.
Status SymbolTableBuilder::check_await(const Expr& e) {
  if (tier_ != GrammarTier::Py314) return {};
  const ScopeEntry& s = current_scope();
  if (!s.function_like) return error_at("'await' outside function", e.loc);
  if (!in_async_def() && s.comprehension == ComprehensionKind::None) {
    return error_at("'await' outside async function", e.loc);
  }
  return {};
}

// The generator flag is set before the comprehension check, so a refused yield still leaves the
// flag set on the comprehension scope.
Status SymbolTableBuilder::mark_yield(const Expr& e) {
  ScopeEntry& s = current_scope();
  s.generator = true;
  switch (s.comprehension) {
    case ComprehensionKind::List: return error_at("'yield' inside list comprehension", e.loc);
    case ComprehensionKind::Set: return error_at("'yield' inside set comprehension", e.loc);
    case ComprehensionKind::Dict: return error_at("'yield' inside dict comprehension", e.loc);
    case ComprehensionKind::Generator: return error_at("'yield' inside generator expression", e.loc);
    case ComprehensionKind::None: return {};
  }
  return {};
}

Status SymbolTableBuilder::visit_pattern(const Pattern& p) {
  // A pattern binds at most one optional name, such as a capture, a star target or a '**rest'.
  // Each binding uses the location of the pattern that carries it.
  auto bind = [&](const std::optional<SmallStr>& name) -> Status {
    return name ? add_def_current(name->as_str(), SymbolFlags::DefLocal, p.loc) : Status{};
  };
  auto visit_patterns = [&](const NodeList<Pattern*>& list) -> Status {
    for (const Pattern* q : list) QM_SYMTABLE_TRY(visit_pattern(*q));
    return {};
  };
  switch (p.kind) {
    case PatternKind::MatchValue: return visit_expression(*p.as<ast::MatchValue>().value);
    case PatternKind::MatchSingleton: return {};
    case PatternKind::MatchSequence: return visit_patterns(p.as<ast::MatchSequence>().patterns);
    case PatternKind::MatchMapping: {
      auto& m = p.as<ast::MatchMapping>();
      QM_SYMTABLE_TRY(visit_expressions(m.keys));
      QM_SYMTABLE_TRY(visit_patterns(m.patterns));
      return bind(m.rest);
    }
    case PatternKind::MatchClass: {
      auto& m = p.as<ast::MatchClass>();
      QM_SYMTABLE_TRY(visit_expression(*m.cls));
      QM_SYMTABLE_TRY(visit_patterns(m.patterns));
      // Attribute names are paired with their subpatterns by position, up to the shorter list. The
      // __debug__ error points at the subpattern.
      for (std::size_t i = 0; i < m.kwd_attrs.size() && i < m.kwd_patterns.size(); ++i) {
        QM_SYMTABLE_TRY(check_name(m.kwd_attrs[i].as_str(), m.kwd_patterns[i]->loc, false));
      }
      return visit_patterns(m.kwd_patterns);
    }
    case PatternKind::MatchStar: return bind(p.as<ast::MatchStar>().name);
    case PatternKind::MatchAs: {
      auto& m = p.as<ast::MatchAs>();
      // The subpattern is walked before the 'as' name is bound. A bare '_' has no name, so nothing
      // is bound for it.
      if (m.pattern) QM_SYMTABLE_TRY(visit_pattern(*m.pattern));
      return bind(m.name);
    }
    case PatternKind::MatchOr: return visit_patterns(p.as<ast::MatchOr>().patterns);
  }
  // Reached only when the kind value lies outside the enumeration.
  internal_failure("pattern of unknown kind");
}

}  // namespace qm::symtable_detail
