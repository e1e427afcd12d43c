#include "engine/facts/definitions.hpp"

#include <utility>

#include "engine/facts/name_shapes.hpp"
#include "parser/ast/walk.hpp"

namespace qm {

namespace {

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

namespace {

// The defs and classes of a block and of every block nested in it, parents
// before their bodies; expressions hold no statements and are not entered.
class DefinitionWalk : public TreeWalker<DefinitionWalk> {
 public:
  DefinitionWalk(bool in_class, std::vector<FunctionFact>& functions, std::vector<ClassFact>& classes)
      : in_class_(in_class), functions_(functions), classes_(classes) {}

  void stmt(const Stmt& s) {
    switch (s.kind) {
      case StmtKind::FunctionDef:
      case StmtKind::AsyncFunctionDef:
        functions_.push_back({&s, in_class_});
        body(FunctionFact{&s, in_class_}.body(), false);
        return;
      case StmtKind::ClassDef:
        classes_.push_back({&s});
        body(s.as<ast::ClassDef>().body, true);
        return;
      default: {
        // The blocks of a compound statement stand in the same scope.
        const bool saved = std::exchange(in_class_, false);
        walk_children(s);
        in_class_ = saved;
        return;
      }
    }
  }
  void expr(const Expr&) {}
  void pattern(const Pattern&) {}

 private:
  void body(NodeList<Stmt*> statements, bool in_class) {
    const bool saved = std::exchange(in_class_, in_class);
    stmts(statements);
    in_class_ = saved;
  }

  bool in_class_;
  std::vector<FunctionFact>& functions_;
  std::vector<ClassFact>& classes_;
};

}  // namespace

void collect_definitions(NodeList<Stmt*> statements, bool in_class, std::vector<FunctionFact>& functions,
                         std::vector<ClassFact>& classes) {
  DefinitionWalk(in_class, functions, classes).stmts(statements);
}

namespace {

// The module-level weights: each name a statement binds at module level
// counts once per binding. A def or class counts its name (its body and header
// are not entered), an import each name it binds. In expressions a Name in
// store context counts; a lambda is not entered; inside a comprehension only
// the targets of assignment expressions count (its loop targets belong to its
// own scope). Handler names and capture patterns do not count.
class ModuleBindingCount : public TreeWalker<ModuleBindingCount> {
 public:
  explicit ModuleBindingCount(NameWeights& weights) : weights_(weights) {}

  void stmt(const Stmt& s) {
    switch (s.kind) {
      case StmtKind::FunctionDef:
      case StmtKind::AsyncFunctionDef: ++weights_[function_name(s)]; return;
      case StmtKind::ClassDef: ++weights_[s.as<ast::ClassDef>().name.as_str()]; return;
      case StmtKind::Import: aliases(s.as<ast::Import>().names); return;
      case StmtKind::ImportFrom: aliases(s.as<ast::ImportFrom>().names); return;
      default: walk_children(s); return;
    }
  }

  void expr(const Expr& e) {
    switch (e.kind) {
      case ExprKind::Name:
        if (!named_only_ && e.ctx == ExprContext::Store) ++weights_[e.as<ast::Name>().id.as_str()];
        return;
      case ExprKind::Lambda: return;
      case ExprKind::NamedExpr: {
        auto& n = e.as<ast::NamedExpr>();
        if (auto* target = n.target->get_if<ast::Name>()) {
          ++weights_[target->id.as_str()];
        } else {
          expr(*n.target);
        }
        expr(*n.value);
        return;
      }
      case ExprKind::ListComp:
      case ExprKind::SetComp:
      case ExprKind::DictComp:
      case ExprKind::GeneratorExp: {
        const bool saved = std::exchange(named_only_, true);
        walk_children(e);
        named_only_ = saved;
        return;
      }
      default: walk_children(e); return;
    }
  }

 private:
  void aliases(NodeList<Alias*> names) {
    for (const Alias* a : names) ++weights_[import_bound_name(*a)];
  }

  NameWeights& weights_;
  bool named_only_ = false;
};

// Each `global` declaration anywhere in the module counts twice for its names.
class GlobalDeclarationCount : public TreeWalker<GlobalDeclarationCount> {
 public:
  explicit GlobalDeclarationCount(NameWeights& weights) : weights_(weights) {}

  void stmt(const Stmt& s) {
    if (const auto* g = s.get_if<ast::Global>()) {
      for (const SmallStr& n : g->names) weights_[n.as_str()] += 2;
      return;
    }
    walk_children(s);
  }
  // Expressions hold no statements.
  void expr(const Expr&) {}
  void pattern(const Pattern&) {}

 private:
  NameWeights& weights_;
};

}  // namespace

std::string_view import_bound_name(const Alias& alias) {
  if (alias.asname) return alias.asname->as_str();
  const std::string_view dotted = alias.name.as_str();
  return dotted.substr(0, dotted.find('.'));
}

void count_module_bindings(NameWeights& weights, const Stmt& s) { ModuleBindingCount(weights).stmt(s); }

void count_global_declarations(NameWeights& weights, const Stmt& s) { GlobalDeclarationCount(weights).stmt(s); }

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
  return e->is<ast::Name>();
}

const ast::Name* single_name_target(const Stmt& s) {
  if (auto* a = s.get_if<ast::Assign>()) {
    return a->targets.size() == 1 ? a->targets[0]->get_if<ast::Name>() : nullptr;
  }
  return nullptr;
}

}  // namespace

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
    if (w == weights.end() || w->second != 1 || name == "_" || is_dunder(name)) continue;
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
      if (auto* n = ann.get_if<ast::Name>()) alias = n->id == "TypeAlias";
      if (auto* at = ann.get_if<ast::Attribute>()) {
        auto* base = at->value->get_if<ast::Name>();
        alias = at->attr == "TypeAlias" && base && base->id == "typing";
      }
      if (alias) names.emplace(target->id.as_str());
    } else if (auto* t = s->get_if<ast::TypeAlias>()) {
      if (auto* n = t->name->get_if<ast::Name>()) names.emplace(n->id.as_str());
    } else if (const ast::Name* target = single_name_target(*s)) {
      const std::string_view name = target->id.as_str();
      if (!is_type_alias_name(name) || is_constant_name(name)) continue;
      const Expr* value = s->as<ast::Assign>().value;
      bool alias = false;
      if (auto* b = value->get_if<ast::BinOp>(); b && b->op == BinaryOperator::BitOr) {
        alias = is_type_expression(*b->left) && is_type_expression(*b->right);
      } else {
        if (auto* sub = value->get_if<ast::Subscript>()) value = sub->value;
        alias = is_dotted_name(value);
      }
      if (alias) names.emplace(name);
    }
  }
  return names;
}

}  // namespace qm
