/*
 * Derives facts about a module's statements. collect_definitions walks def bodies, class bodies
 * and shared blocks in pre-order, marking a def that stands directly in a class body. Module
 * constants come from two counting passes: count_module_bindings adds 1 for each module-level
 * binding of a name, and count_global_declarations adds 2 for each global declaration anywhere. A
 * single-Name Assign or AnnAssign of a literal is then kept only when its name weighs exactly 1.
 * Type-alias names come from TypeAlias annotations, type statements, and capitalised single-name
 * assignments whose value has a type shape.
 */
#include "engine/facts/definitions.hpp"

#include "parser/ast/child_expressions.hpp"
#include "engine/facts/name_shapes.hpp"
#include "engine/facts/stmt_blocks.hpp"

namespace qm {

namespace {

// Hands f the FunctionDef or AsyncFunctionDef behind the statement. decltype(auto) lets f return a
// reference, which function_args relies on. A statement of any other kind goes to
// internal_failure, so callers must pass a def.
template <class F>
decltype(auto) with_def(const Stmt& def, F&& f) {
  if (auto* d = def.get_if<ast::FunctionDef>()) return f(*d);
  if (auto* d = def.get_if<ast::AsyncFunctionDef>()) return f(*d);
  internal_failure("a function definition");
}

}  // namespace

std::string_view function_name(const Stmt& def) {
  return with_def(def, [](const auto& d) { return d.name.as_str(); });
}
NodeList<Expr*> function_decorators(const Stmt& def) {
  return with_def(def, [](const auto& d) { return d.decorator_list; });
}
const Arguments& function_args(const Stmt& def) {
  return with_def(def, [](const auto& d) -> const Arguments& {
    // The parameter record is dereferenced only after ensure has checked that it is present.
    ensure(d.args != nullptr, "a def with its parameters");
    return *d.args;
  });
}

std::string_view FunctionFact::name() const { return function_name(*stmt); }
const Arguments& FunctionFact::args() const { return function_args(*stmt); }
NodeList<Stmt*> FunctionFact::body() const {
  return with_def(*stmt, [](const auto& d) { return d.body; });
}
NodeList<Expr*> FunctionFact::decorators() const { return function_decorators(*stmt); }
const Expr* FunctionFact::returns() const {
  return with_def(*stmt, [](const auto& d) -> const Expr* { return d.returns; });
}

// in_class applies only to the statements of this call. A def's body and the blocks of if, for,
// try and the like are walked with false, and only a class body is walked with true. So in `class
// C:` followed by `if X: def f()`, f gets in_class false.
void collect_definitions(NodeList<Stmt*> statements, bool in_class, std::vector<FunctionFact>& functions,
                         std::vector<ClassFact>& classes) {
  for (const Stmt* s : statements) {
    switch (s->kind) {
      case StmtKind::FunctionDef:
      case StmtKind::AsyncFunctionDef:
        functions.push_back({s, in_class});
        // The temporary FunctionFact only serves to reach the body of either kind of def.
        collect_definitions(FunctionFact{s, in_class}.body(), false, functions, classes);
        break;
      case StmtKind::ClassDef:
        classes.push_back({s});
        collect_definitions(s->as<ast::ClassDef>().body, true, functions, classes);
        break;
      default:
        for_each_block(*s,
                       [&](NodeList<Stmt*> block) { collect_definitions(block, false, functions, classes); });
        break;
    }
  }
}

namespace {

// The expression rule of the module-level weights: a Name in store context
// counts; a lambda is not entered; inside a comprehension only the targets of
// assignment expressions count (its loop targets belong to its own scope).
void count_expression(NameWeights& weights, const Expr& e, bool named_only) {
  switch (e.kind) {
    case ExprKind::Name:
      // A Name that is read or deleted adds nothing. Inside a comprehension (named_only) even
      // stored names are skipped, because they are its loop targets.
      if (!named_only && e.ctx == ExprContext::Store) ++weights[e.as<ast::Name>().id.as_str()];
      return;
    case ExprKind::Lambda:
      return;
    case ExprKind::NamedExpr: {
      auto& n = e.as<ast::NamedExpr>();
      // An assignment-expression target counts even under named_only, because it binds in the
      // enclosing scope. So `[y := x for x in xs]` at module level adds 1 to y and nothing to x.
      if (auto* target = n.target->get_if<ast::Name>()) {
        ++weights[target->id.as_str()];
      } else {
        count_expression(weights, *n.target, named_only);
      }
      count_expression(weights, *n.value, named_only);
      return;
    }
    case ExprKind::ListComp:
    case ExprKind::SetComp:
    case ExprKind::DictComp:
    case ExprKind::GeneratorExp:
      // Every part of a comprehension, its iterables included, is visited with named_only set.
      // Only walrus targets can add weight there.
      for_each_child(e, [&](const Expr& c) { count_expression(weights, c, true); });
      return;
    default:
      for_each_child(e, [&](const Expr& c) { count_expression(weights, c, named_only); });
      return;
  }
}

// Capture names of patterns (MatchAs, MatchStar and the rest of a mapping) add no weight here.
// Only the value, key and class expressions inside a pattern are visited, through
// count_expression.
void count_pattern(NameWeights& weights, const Pattern& p) {
  auto sub = [&](const Pattern* q) {
    if (q) count_pattern(weights, *q);
  };
  switch (p.kind) {
    case PatternKind::MatchValue:
      count_expression(weights, *p.as<ast::MatchValue>().value, false);
      break;
    case PatternKind::MatchSingleton:
    case PatternKind::MatchStar:
      break;
    case PatternKind::MatchSequence:
      for (const Pattern* q : p.as<ast::MatchSequence>().patterns) sub(q);
      break;
    case PatternKind::MatchMapping:
      for (const Expr* k : p.as<ast::MatchMapping>().keys) count_expression(weights, *k, false);
      for (const Pattern* q : p.as<ast::MatchMapping>().patterns) sub(q);
      break;
    case PatternKind::MatchClass: {
      auto& c = p.as<ast::MatchClass>();
      count_expression(weights, *c.cls, false);
      for (const Pattern* q : c.patterns) sub(q);
      for (const Pattern* q : c.kwd_patterns) sub(q);
      break;
    }
    case PatternKind::MatchAs:
      sub(p.as<ast::MatchAs>().pattern);
      break;
    case PatternKind::MatchOr:
      for (const Pattern* q : p.as<ast::MatchOr>().patterns) sub(q);
      break;
  }
}

}  // namespace

// Examples: `import os.path` binds "os", `import a.b as c` binds "c", and `from m import x` binds
// "x".
std::string_view import_bound_name(const Alias& alias) {
  if (alias.asname) return alias.asname->as_str();
  const std::string_view dotted = alias.name.as_str();
  return dotted.substr(0, dotted.find('.'));
}

// Defs, classes and imports add their own names and return at once, without visiting decorators,
// defaults or bodies. Every other statement has its expressions counted, then the blocks that
// share its scope, so assignments inside a module-level if or try also count as module-level.
void count_module_bindings(NameWeights& weights, const Stmt& s) {
  auto expr = [&](const Expr* e) {
    if (e) count_expression(weights, *e, false);
  };
  auto exprs = [&](NodeList<Expr*> list) {
    for (const Expr* e : list) expr(e);
  };
  auto aliases = [&](NodeList<Alias*> names) {
    for (const Alias* a : names) {
      ++weights[import_bound_name(*a)];
    }
  };
  auto handlers = [&](NodeList<ExceptHandler*> hs) {
    // Only the type expression of each handler is visited.
    for (const ExceptHandler* h : hs) expr(h->type);
  };
  switch (s.kind) {
    case StmtKind::FunctionDef:
    case StmtKind::AsyncFunctionDef:
      ++weights[function_name(s)];
      return;
    case StmtKind::ClassDef:
      ++weights[s.as<ast::ClassDef>().name.as_str()];
      return;
    case StmtKind::Import:
      aliases(s.as<ast::Import>().names);
      return;
    case StmtKind::ImportFrom:
      aliases(s.as<ast::ImportFrom>().names);
      return;
    case StmtKind::Return:
      expr(s.as<ast::Return>().value);
      break;
    case StmtKind::Delete:
      exprs(s.as<ast::Delete>().targets);
      break;
    case StmtKind::Assign:
      exprs(s.as<ast::Assign>().targets);
      expr(s.as<ast::Assign>().value);
      break;
    case StmtKind::TypeAlias: {
      auto& t = s.as<ast::TypeAlias>();
      // The alias name is a Name in store context, so it adds 1 like an assignment target.
      expr(t.name);
      for (const TypeParam* p : t.type_params) {
        if (auto* v = p->get_if<ast::TypeVar>()) {
          expr(v->bound);
          expr(v->default_value);
        } else if (auto* ps = p->get_if<ast::ParamSpec>()) {
          expr(ps->default_value);
        } else {
          expr(p->as<ast::TypeVarTuple>().default_value);
        }
      }
      expr(t.value);
      break;
    }
    case StmtKind::AugAssign:
      expr(s.as<ast::AugAssign>().target);
      expr(s.as<ast::AugAssign>().value);
      break;
    case StmtKind::AnnAssign: {
      auto& a = s.as<ast::AnnAssign>();
      expr(a.target);
      expr(a.annotation);
      expr(a.value);
      break;
    }
    case StmtKind::For:
      expr(s.as<ast::For>().target);
      expr(s.as<ast::For>().iter);
      break;
    case StmtKind::AsyncFor:
      expr(s.as<ast::AsyncFor>().target);
      expr(s.as<ast::AsyncFor>().iter);
      break;
    case StmtKind::While:
      expr(s.as<ast::While>().test);
      break;
    case StmtKind::If:
      expr(s.as<ast::If>().test);
      break;
    case StmtKind::With:
    case StmtKind::AsyncWith: {
      auto items = s.kind == StmtKind::With ? s.as<ast::With>().items : s.as<ast::AsyncWith>().items;
      for (const WithItem* i : items) {
        expr(i->context_expr);
        expr(i->optional_vars);
      }
      break;
    }
    case StmtKind::Match: {
      auto& m = s.as<ast::Match>();
      expr(m.subject);
      for (const MatchCase* c : m.cases) {
        count_pattern(weights, *c->pattern);
        expr(c->guard);
      }
      break;
    }
    case StmtKind::Raise:
      expr(s.as<ast::Raise>().exc);
      expr(s.as<ast::Raise>().cause);
      break;
    case StmtKind::Try:
      handlers(s.as<ast::Try>().handlers);
      break;
    case StmtKind::TryStar:
      handlers(s.as<ast::TryStar>().handlers);
      break;
    case StmtKind::Assert:
      expr(s.as<ast::Assert>().test);
      expr(s.as<ast::Assert>().msg);
      break;
    case StmtKind::Expr:
      expr(s.as<ast::ExprStmt>().value);
      break;
    case StmtKind::Global:
    case StmtKind::Nonlocal:
    case StmtKind::Pass:
    case StmtKind::Break:
    case StmtKind::Continue:
      break;
  }
  // Reached only by statements that did not return above. for_each_block yields nothing for simple
  // statements.
  for_each_block(s, [&](NodeList<Stmt*> block) {
    for (const Stmt* inner : block) count_module_bindings(weights, *inner);
  });
}

// Each global declaration adds 2, so a name declared global anywhere weighs at least 3 when it is
// also assigned once at top level, and it never passes the "exactly 1" test of
// collect_module_constants. Def and class bodies are entered here, unlike in
// count_module_bindings.
void count_global_declarations(NameWeights& weights, const Stmt& s) {
  auto block = [&](NodeList<Stmt*> b) {
    for (const Stmt* inner : b) count_global_declarations(weights, *inner);
  };
  switch (s.kind) {
    case StmtKind::Global:
      for (const SmallStr& n : s.as<ast::Global>().names) weights[n.as_str()] += 2;
      return;
    case StmtKind::FunctionDef:
    case StmtKind::AsyncFunctionDef:
      block(FunctionFact{&s, false}.body());
      return;
    case StmtKind::ClassDef:
      block(s.as<ast::ClassDef>().body);
      return;
    default:
      for_each_block(s, block);
      return;
  }
}

// Accepts any Constant except Ellipsis, a unary + or - applied directly to a numeric constant, or
// a tuple whose elements all pass. An empty tuple passes, since its loop runs zero times. For
// example, -1.5 and (1, "a") pass, while [1], -(-1) and `not 0` do not.
bool is_literal_constant(const Expr& e) {
  if (auto* c = e.get_if<ast::Constant>()) return c->value.kind() != ConstantKind::Ellipsis;
  if (auto* u = e.get_if<ast::UnaryOp>()) {
    if (u->op != UnaryOperator::UAdd && u->op != UnaryOperator::USub) return false;
    auto* c = u->operand->get_if<ast::Constant>();
    return c && (c->value.is_int() || c->value.is_float() || c->value.is_complex());
  }
  if (auto* t = e.get_if<ast::Tuple>()) {
    for (const Expr* x : t->elts)
      if (!is_literal_constant(*x)) return false;
    return true;
  }
  return false;
}

namespace {

// A Name, or an Attribute chain whose innermost value is a Name.
bool is_dotted_name(const Expr* e) {
  while (auto* a = e->get_if<ast::Attribute>()) e = a->value;
  // The loop strips the attributes, so a.b.c ends at a and passes, while f().x ends at a call and
  // fails.
  return e->is<ast::Name>();
}

// `a = b = 1` has two targets and `a, b = 1, 2` has a Tuple target, so both give nullptr.
const ast::Name* single_name_target(const Stmt& s) {
  if (auto* a = s.get_if<ast::Assign>()) {
    return a->targets.size() == 1 ? a->targets[0]->get_if<ast::Name>() : nullptr;
  }
  return nullptr;
}

}  // namespace

// The slice of a subscript is never checked, so list[anything] passes. Among constants only None
// passes, so a string annotation such as "int" fails. For example, int | None passes by recursing
// into both sides of the BitOr.
bool is_type_expression(const Expr& e) {
  switch (e.kind) {
    case ExprKind::Name:
    case ExprKind::Attribute:
      return is_dotted_name(&e);
    case ExprKind::Subscript:
      return is_dotted_name(e.as<ast::Subscript>().value);
    case ExprKind::Constant:
      return e.as<ast::Constant>().value.is_none();
    case ExprKind::BinOp: {
      auto& b = e.as<ast::BinOp>();
      return b.op == BinaryOperator::BitOr && is_type_expression(*b.left) && is_type_expression(*b.right);
    }
    default:
      return false;
  }
}

ModuleConstants collect_module_constants(NodeList<Stmt*> module) {
  NameWeights weights;
  // Both passes run over every top-level statement before any candidate is chosen, because a later
  // statement or a nested global declaration can disqualify an earlier assignment.
  for (const Stmt* s : module) count_module_bindings(weights, *s);
  for (const Stmt* s : module) count_global_declarations(weights, *s);
  ModuleConstants constants;
  for (const Stmt* s : module) {
    const ast::Name* target = single_name_target(*s);
    const Expr* value = nullptr;
    if (target) {
      value = s->as<ast::Assign>().value;
    } else if (auto* a = s->get_if<ast::AnnAssign>(); a && a->value) {
      target = a->target->get_if<ast::Name>();
      value = a->value;
    }
    if (!target || !is_literal_constant(*value)) continue;
    const std::string_view name = target->id.as_str();
    auto w = weights.find(name);
    // Weight 1 means exactly one binding and no global declaration. "_" and dunder names such as
    // __all__ are excluded even then. A name the passes never saw has no entry and is skipped too.
    if (w == weights.end() || w->second != 1 || name == "_" || is_dunder(name)) continue;
    // The key is an owned copy of the name, so the map does not borrow from the tree for its keys.
    constants.insert_or_assign(std::string(name), s);
  }
  return constants;
}

TypeAliasNames collect_type_alias_names(NodeList<Stmt*> module) {
  TypeAliasNames names;
  for (const Stmt* s : module) {
    if (auto* a = s->get_if<ast::AnnAssign>()) {
      auto* target = a->target->get_if<ast::Name>();
      if (!target || !a->value) continue;
      const Expr& ann = *a->annotation;
      bool alias = false;
      // Only a bare TypeAlias or typing.TypeAlias annotation is recognised. An annotation-only `X:
      // TypeAlias` was skipped above, since it has no value.
      if (auto* n = ann.get_if<ast::Name>()) alias = n->id == "TypeAlias";
      if (auto* at = ann.get_if<ast::Attribute>()) {
        auto* base = at->value->get_if<ast::Name>();
        alias = at->attr == "TypeAlias" && base && base->id == "typing";
      }
      if (alias) names.emplace(target->id.as_str());
    } else if (auto* t = s->get_if<ast::TypeAlias>()) {
      // A `type X = ...` statement registers its name whatever its value.
      if (auto* n = t->name->get_if<ast::Name>()) names.emplace(n->id.as_str());
    } else if (const ast::Name* target = single_name_target(*s)) {
      const std::string_view name = target->id.as_str();
      // The name must have the type-alias shape but not the constant shape. "UserId" passes, while
      // "MAX" and a one-letter "X" match the constant shape and are skipped.
      if (!is_type_alias_name(name) || is_constant_name(name)) continue;
      const Expr* value = s->as<ast::Assign>().value;
      bool alias = false;
      // With a BitOr value, both sides must be type expressions, so `Num = int | float` counts and
      // `Flags = A | 1` does not. A BitOr value never reaches the subscript branch.
      if (auto* b = value->get_if<ast::BinOp>(); b && b->op == BinaryOperator::BitOr) {
        alias = is_type_expression(*b->left) && is_type_expression(*b->right);
      } else {
        // Otherwise one level of subscript is stripped and a dotted name is required. `Ids =
        // list[int]` and `Node = ast.Node` count, and `Count = Other()` does not.
        if (auto* sub = value->get_if<ast::Subscript>()) value = sub->value;
        alias = is_dotted_name(value);
      }
      if (alias) names.emplace(name);
    }
  }
  return names;
}

}  // namespace qm
