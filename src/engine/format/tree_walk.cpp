#include "engine/format/tree_walk.hpp"

#include <type_traits>

namespace qm {

void TreeVisitor::walk_body(NodeList<Stmt*> body) {
  for (const Stmt* stmt : body) walk_stmt(*stmt);
}

void TreeVisitor::walk_exprs(NodeList<Expr*> exprs) {
  for (const Expr* e : exprs) walk_expr(e);
}

void TreeVisitor::walk_arguments(const Arguments* a) {
  if (a == nullptr) return;
  auto arg = [&](const Arg* p) {
    if (p != nullptr) walk_expr(p->annotation);
  };
  for (const Arg* p : a->posonlyargs) arg(p);
  for (const Arg* p : a->args) arg(p);
  arg(a->vararg);
  for (const Arg* p : a->kwonlyargs) arg(p);
  walk_exprs(a->kw_defaults);
  arg(a->kwarg);
  walk_exprs(a->defaults);
}

void TreeVisitor::walk_type_params(NodeList<TypeParam*> params) {
  for (const TypeParam* p : params) {
    visit(*p, [&](const auto& node) {
      using T = std::decay_t<decltype(node)>;
      if constexpr (std::is_same_v<T, ast::TypeVar>) walk_expr(node.bound);
      walk_expr(node.default_value);
    });
  }
}

void TreeVisitor::walk_pattern(const Pattern* pattern) {
  if (pattern == nullptr) return;
  visit(*pattern, [&](const auto& p) {
    using T = std::decay_t<decltype(p)>;
    if constexpr (std::is_same_v<T, ast::MatchValue>) {
      walk_expr(p.value);
    } else if constexpr (std::is_same_v<T, ast::MatchSequence> || std::is_same_v<T, ast::MatchOr>) {
      for (const Pattern* q : p.patterns) walk_pattern(q);
    } else if constexpr (std::is_same_v<T, ast::MatchMapping>) {
      walk_exprs(p.keys);
      for (const Pattern* q : p.patterns) walk_pattern(q);
    } else if constexpr (std::is_same_v<T, ast::MatchClass>) {
      walk_expr(p.cls);
      for (const Pattern* q : p.patterns) walk_pattern(q);
      for (const Pattern* q : p.kwd_patterns) walk_pattern(q);
    } else if constexpr (std::is_same_v<T, ast::MatchAs>) {
      walk_pattern(p.pattern);
    }
  });
}

void TreeVisitor::walk_comprehensions(NodeList<Comprehension*> generators) {
  for (const Comprehension* c : generators) {
    walk_expr(c->target);
    walk_expr(c->iter);
    walk_exprs(c->ifs);
  }
}

void TreeVisitor::walk_stmt(const Stmt& stmt) {
  on_stmt(stmt);
  visit(stmt, [&](const auto& s) {
    using T = std::decay_t<decltype(s)>;
    if constexpr (std::is_same_v<T, ast::FunctionDef> || std::is_same_v<T, ast::AsyncFunctionDef>) {
      walk_exprs(s.decorator_list);
      walk_type_params(s.type_params);
      walk_arguments(s.args);
      walk_expr(s.returns);
      walk_body(s.body);
    } else if constexpr (std::is_same_v<T, ast::ClassDef>) {
      walk_exprs(s.decorator_list);
      walk_type_params(s.type_params);
      walk_exprs(s.bases);
      for (const Keyword* k : s.keywords) walk_expr(k->value);
      walk_body(s.body);
    } else if constexpr (std::is_same_v<T, ast::Return>) {
      walk_expr(s.value);
    } else if constexpr (std::is_same_v<T, ast::Delete>) {
      walk_exprs(s.targets);
    } else if constexpr (std::is_same_v<T, ast::Assign>) {
      walk_exprs(s.targets);
      walk_expr(s.value);
    } else if constexpr (std::is_same_v<T, ast::TypeAlias>) {
      walk_expr(s.name);
      walk_type_params(s.type_params);
      walk_expr(s.value);
    } else if constexpr (std::is_same_v<T, ast::AugAssign>) {
      walk_expr(s.target);
      walk_expr(s.value);
    } else if constexpr (std::is_same_v<T, ast::AnnAssign>) {
      walk_expr(s.target);
      walk_expr(s.annotation);
      walk_expr(s.value);
    } else if constexpr (std::is_same_v<T, ast::For> || std::is_same_v<T, ast::AsyncFor>) {
      walk_expr(s.target);
      walk_expr(s.iter);
      walk_body(s.body);
      walk_body(s.orelse);
    } else if constexpr (std::is_same_v<T, ast::While> || std::is_same_v<T, ast::If>) {
      walk_expr(s.test);
      walk_body(s.body);
      walk_body(s.orelse);
    } else if constexpr (std::is_same_v<T, ast::With> || std::is_same_v<T, ast::AsyncWith>) {
      for (const WithItem* item : s.items) {
        walk_expr(item->context_expr);
        walk_expr(item->optional_vars);
      }
      walk_body(s.body);
    } else if constexpr (std::is_same_v<T, ast::Match>) {
      walk_expr(s.subject);
      for (const MatchCase* c : s.cases) {
        walk_pattern(c->pattern);
        walk_expr(c->guard);
        walk_body(c->body);
      }
    } else if constexpr (std::is_same_v<T, ast::Raise>) {
      walk_expr(s.exc);
      walk_expr(s.cause);
    } else if constexpr (std::is_same_v<T, ast::Try> || std::is_same_v<T, ast::TryStar>) {
      walk_body(s.body);
      for (const ExceptHandler* h : s.handlers) {
        walk_expr(h->type);
        walk_body(h->body);
      }
      walk_body(s.orelse);
      walk_body(s.finalbody);
    } else if constexpr (std::is_same_v<T, ast::Assert>) {
      walk_expr(s.test);
      walk_expr(s.msg);
    } else if constexpr (std::is_same_v<T, ast::ExprStmt>) {
      walk_expr(s.value);
    }
    // Import, ImportFrom, Global, Nonlocal, Pass, Break, Continue: no expressions.
  });
}

void TreeVisitor::walk_expr(const Expr* expr) {
  if (expr == nullptr) return;
  on_expr(*expr);
  visit(*expr, [&](const auto& e) {
    using T = std::decay_t<decltype(e)>;
    if constexpr (std::is_same_v<T, ast::BoolOp>) {
      walk_exprs(e.values);
    } else if constexpr (std::is_same_v<T, ast::NamedExpr>) {
      walk_expr(e.target);
      walk_expr(e.value);
    } else if constexpr (std::is_same_v<T, ast::BinOp>) {
      walk_expr(e.left);
      walk_expr(e.right);
    } else if constexpr (std::is_same_v<T, ast::UnaryOp>) {
      walk_expr(e.operand);
    } else if constexpr (std::is_same_v<T, ast::Lambda>) {
      walk_arguments(e.args);
      walk_expr(e.body);
    } else if constexpr (std::is_same_v<T, ast::IfExp>) {
      walk_expr(e.test);
      walk_expr(e.body);
      walk_expr(e.orelse);
    } else if constexpr (std::is_same_v<T, ast::Dict>) {
      for (std::size_t i = 0; i < e.values.size(); ++i) {
        if (i < e.keys.size()) walk_expr(e.keys[i]);
        walk_expr(e.values[i]);
      }
    } else if constexpr (std::is_same_v<T, ast::Set> || std::is_same_v<T, ast::List> ||
                         std::is_same_v<T, ast::Tuple>) {
      walk_exprs(e.elts);
    } else if constexpr (std::is_same_v<T, ast::ListComp> || std::is_same_v<T, ast::SetComp> ||
                         std::is_same_v<T, ast::GeneratorExp>) {
      walk_expr(e.elt);
      walk_comprehensions(e.generators);
    } else if constexpr (std::is_same_v<T, ast::DictComp>) {
      walk_expr(e.key);
      walk_expr(e.value);
      walk_comprehensions(e.generators);
    } else if constexpr (std::is_same_v<T, ast::Await> || std::is_same_v<T, ast::Yield> ||
                         std::is_same_v<T, ast::YieldFrom> || std::is_same_v<T, ast::Starred>) {
      walk_expr(e.value);
    } else if constexpr (std::is_same_v<T, ast::Compare>) {
      walk_expr(e.left);
      walk_exprs(e.comparators);
    } else if constexpr (std::is_same_v<T, ast::Call>) {
      walk_expr(e.func);
      walk_exprs(e.args);
      for (const Keyword* k : e.keywords) walk_expr(k->value);
    } else if constexpr (std::is_same_v<T, ast::FormattedValue> || std::is_same_v<T, ast::Interpolation>) {
      walk_expr(e.value);
      walk_expr(e.format_spec);
    } else if constexpr (std::is_same_v<T, ast::JoinedStr> || std::is_same_v<T, ast::TemplateStr>) {
      walk_exprs(e.values);
    } else if constexpr (std::is_same_v<T, ast::Attribute>) {
      walk_expr(e.value);
    } else if constexpr (std::is_same_v<T, ast::Subscript>) {
      walk_expr(e.value);
      walk_expr(e.slice);
    } else if constexpr (std::is_same_v<T, ast::Slice>) {
      walk_expr(e.lower);
      walk_expr(e.upper);
      walk_expr(e.step);
    }
    // Constant and Name have no children.
  });
}

}  // namespace qm
