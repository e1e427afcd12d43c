#include "engine/format/same_tree.hpp"

#include <cstring>
#include <optional>
#include <string_view>

#include "parser/ast/dump.hpp"

namespace qm {

namespace {

// Each member is true only when its two nodes agree in every field that the
// dump writes for them, in the dump's order. Texts are compared byte for byte
// (equal bytes give equal reprs), numbers bit for bit (so 0.0 and -0.0 differ,
// as their reprs do), and kinds and operators by their tags (equal tags give
// equal names). Each call recurses once per level of the tree, as the dump
// does, on the analysis threads' large stacks.
class NodeComparison {
 public:
  bool stmts(NodeList<Stmt*> a, NodeList<Stmt*> b) {
    return list(a, b, [&](const Stmt* x, const Stmt* y) { return both(x, y, [&] { return stmt(*x, *y); }); });
  }

 private:
  template <class T, class F>
  static bool list(NodeList<T> a, NodeList<T> b, F&& same) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!same(a.data()[i], b.data()[i])) return false;
    }
    return true;
  }
  // Two optional parts: both absent, or both present and the same.
  template <class P, class F>
  static bool both(const P* a, const P* b, F&& same) {
    if (a == nullptr || b == nullptr) return a == b;
    return same();
  }

  static bool text(std::string_view a, std::string_view b) { return a == b; }
  static bool ident(const SmallStr& a, const SmallStr& b) { return a.as_str() == b.as_str(); }
  static bool opt_ident(const std::optional<SmallStr>& a, const std::optional<SmallStr>& b) {
    if (!a || !b) return a.has_value() == b.has_value();
    return ident(*a, *b);
  }
  static bool idents(NodeList<SmallStr> a, NodeList<SmallStr> b) {
    return list(a, b, [](const SmallStr& x, const SmallStr& y) { return ident(x, y); });
  }
  static bool opt_text(OptText a, OptText b) {
    if (a == nullptr || b == nullptr) return a == b;
    return *a == *b;
  }
  static bool constant(const ConstantValue& a, const ConstantValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
      case ConstantKind::Str: return text(a.str(), b.str());
      case ConstantKind::Bytes: return text(a.bytes(), b.bytes());
      case ConstantKind::Int: return ident(a.int_digits(), b.int_digits());
      case ConstantKind::Float:
      case ConstantKind::Complex: {
        const double x = a.number();
        const double y = b.number();
        return std::memcmp(&x, &y, sizeof x) == 0;
      }
      default: return true;  // None, True, False, Ellipsis
    }
  }

  bool expr(const Expr* a, const Expr* b) {
    return both(a, b, [&] { return expr_fields(*a, *b); });
  }
  bool exprs(NodeList<Expr*> a, NodeList<Expr*> b) {
    return list(a, b, [&](const Expr* x, const Expr* y) { return expr(x, y); });
  }
  bool arg(const Arg* a, const Arg* b) {
    return both(a, b, [&] {
      return ident(a->arg, b->arg) && expr(a->annotation, b->annotation) &&
             opt_text(a->type_comment, b->type_comment);
    });
  }
  bool args(NodeList<Arg*> a, NodeList<Arg*> b) {
    return list(a, b, [&](const Arg* x, const Arg* y) { return arg(x, y); });
  }
  bool arguments(const Arguments* a, const Arguments* b) {
    return both(a, b, [&] {
      return args(a->posonlyargs, b->posonlyargs) && args(a->args, b->args) && arg(a->vararg, b->vararg) &&
             args(a->kwonlyargs, b->kwonlyargs) && exprs(a->kw_defaults, b->kw_defaults) &&
             arg(a->kwarg, b->kwarg) && exprs(a->defaults, b->defaults);
    });
  }
  bool keywords(NodeList<Keyword*> a, NodeList<Keyword*> b) {
    return list(a, b, [&](const Keyword* x, const Keyword* y) {
      return both(x, y, [&] { return opt_ident(x->arg, y->arg) && expr(x->value, y->value); });
    });
  }
  bool aliases(NodeList<Alias*> a, NodeList<Alias*> b) {
    return list(a, b, [&](const Alias* x, const Alias* y) {
      return both(x, y, [&] { return ident(x->name, y->name) && opt_ident(x->asname, y->asname); });
    });
  }
  bool type_params(NodeList<TypeParam*> a, NodeList<TypeParam*> b) {
    return list(a, b, [&](const TypeParam* x, const TypeParam* y) {
      return both(x, y, [&] { return type_param(*x, *y); });
    });
  }
  bool type_param(const TypeParam& a, const TypeParam& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case TypeParamKind::TypeVar: {
        auto& x = a.as<ast::TypeVar>();
        auto& y = b.as<ast::TypeVar>();
        return ident(x.name, y.name) && expr(x.bound, y.bound) && expr(x.default_value, y.default_value);
      }
      case TypeParamKind::ParamSpec: {
        auto& x = a.as<ast::ParamSpec>();
        auto& y = b.as<ast::ParamSpec>();
        return ident(x.name, y.name) && expr(x.default_value, y.default_value);
      }
      case TypeParamKind::TypeVarTuple: {
        auto& x = a.as<ast::TypeVarTuple>();
        auto& y = b.as<ast::TypeVarTuple>();
        return ident(x.name, y.name) && expr(x.default_value, y.default_value);
      }
    }
    return false;
  }
  bool comprehensions(NodeList<Comprehension*> a, NodeList<Comprehension*> b) {
    return list(a, b, [&](const Comprehension* x, const Comprehension* y) {
      return both(x, y, [&] {
        return expr(x->target, y->target) && expr(x->iter, y->iter) && exprs(x->ifs, y->ifs) &&
               x->is_async == y->is_async;
      });
    });
  }
  bool handlers(NodeList<ExceptHandler*> a, NodeList<ExceptHandler*> b) {
    return list(a, b, [&](const ExceptHandler* x, const ExceptHandler* y) {
      return both(x, y, [&] {
        return expr(x->type, y->type) && opt_ident(x->name, y->name) && stmts(x->body, y->body);
      });
    });
  }
  bool with_items(NodeList<WithItem*> a, NodeList<WithItem*> b) {
    return list(a, b, [&](const WithItem* x, const WithItem* y) {
      return both(x, y, [&] {
        return expr(x->context_expr, y->context_expr) && expr(x->optional_vars, y->optional_vars);
      });
    });
  }
  bool pattern(const Pattern* a, const Pattern* b) {
    return both(a, b, [&] { return pattern_fields(*a, *b); });
  }
  bool patterns(NodeList<Pattern*> a, NodeList<Pattern*> b) {
    return list(a, b, [&](const Pattern* x, const Pattern* y) { return pattern(x, y); });
  }
  bool cases(NodeList<MatchCase*> a, NodeList<MatchCase*> b) {
    return list(a, b, [&](const MatchCase* x, const MatchCase* y) {
      return both(x, y, [&] {
        return pattern(x->pattern, y->pattern) && expr(x->guard, y->guard) && stmts(x->body, y->body);
      });
    });
  }

  template <class F>
  bool function_fields(const F& a, const F& b) {
    return ident(a.name, b.name) && arguments(a.args, b.args) && stmts(a.body, b.body) &&
           exprs(a.decorator_list, b.decorator_list) && expr(a.returns, b.returns) &&
           opt_text(a.type_comment, b.type_comment) && type_params(a.type_params, b.type_params);
  }
  template <class F>
  bool for_fields(const F& a, const F& b) {
    return expr(a.target, b.target) && expr(a.iter, b.iter) && stmts(a.body, b.body) &&
           stmts(a.orelse, b.orelse) && opt_text(a.type_comment, b.type_comment);
  }
  template <class W>
  bool with_fields(const W& a, const W& b) {
    return with_items(a.items, b.items) && stmts(a.body, b.body) && opt_text(a.type_comment, b.type_comment);
  }
  template <class T>
  bool try_fields(const T& a, const T& b) {
    return stmts(a.body, b.body) && handlers(a.handlers, b.handlers) && stmts(a.orelse, b.orelse) &&
           stmts(a.finalbody, b.finalbody);
  }
  template <class C>
  bool element_comprehension(const C& a, const C& b) {
    return expr(a.elt, b.elt) && comprehensions(a.generators, b.generators);
  }

  bool stmt(const Stmt& a, const Stmt& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case StmtKind::FunctionDef: return function_fields(a.as<ast::FunctionDef>(), b.as<ast::FunctionDef>());
      case StmtKind::AsyncFunctionDef:
        return function_fields(a.as<ast::AsyncFunctionDef>(), b.as<ast::AsyncFunctionDef>());
      case StmtKind::ClassDef: {
        auto& x = a.as<ast::ClassDef>();
        auto& y = b.as<ast::ClassDef>();
        return ident(x.name, y.name) && exprs(x.bases, y.bases) && keywords(x.keywords, y.keywords) &&
               stmts(x.body, y.body) && exprs(x.decorator_list, y.decorator_list) &&
               type_params(x.type_params, y.type_params);
      }
      case StmtKind::Return: return expr(a.as<ast::Return>().value, b.as<ast::Return>().value);
      case StmtKind::Delete: return exprs(a.as<ast::Delete>().targets, b.as<ast::Delete>().targets);
      case StmtKind::Assign: {
        auto& x = a.as<ast::Assign>();
        auto& y = b.as<ast::Assign>();
        return exprs(x.targets, y.targets) && expr(x.value, y.value) &&
               opt_text(x.type_comment, y.type_comment);
      }
      case StmtKind::TypeAlias: {
        auto& x = a.as<ast::TypeAlias>();
        auto& y = b.as<ast::TypeAlias>();
        return expr(x.name, y.name) && type_params(x.type_params, y.type_params) && expr(x.value, y.value);
      }
      case StmtKind::AugAssign: {
        auto& x = a.as<ast::AugAssign>();
        auto& y = b.as<ast::AugAssign>();
        return expr(x.target, y.target) && x.op == y.op && expr(x.value, y.value);
      }
      case StmtKind::AnnAssign: {
        auto& x = a.as<ast::AnnAssign>();
        auto& y = b.as<ast::AnnAssign>();
        return expr(x.target, y.target) && expr(x.annotation, y.annotation) && expr(x.value, y.value) &&
               x.simple == y.simple;
      }
      case StmtKind::For: return for_fields(a.as<ast::For>(), b.as<ast::For>());
      case StmtKind::AsyncFor: return for_fields(a.as<ast::AsyncFor>(), b.as<ast::AsyncFor>());
      case StmtKind::While: {
        auto& x = a.as<ast::While>();
        auto& y = b.as<ast::While>();
        return expr(x.test, y.test) && stmts(x.body, y.body) && stmts(x.orelse, y.orelse);
      }
      case StmtKind::If: {
        auto& x = a.as<ast::If>();
        auto& y = b.as<ast::If>();
        return expr(x.test, y.test) && stmts(x.body, y.body) && stmts(x.orelse, y.orelse);
      }
      case StmtKind::With: return with_fields(a.as<ast::With>(), b.as<ast::With>());
      case StmtKind::AsyncWith: return with_fields(a.as<ast::AsyncWith>(), b.as<ast::AsyncWith>());
      case StmtKind::Match: {
        auto& x = a.as<ast::Match>();
        auto& y = b.as<ast::Match>();
        return expr(x.subject, y.subject) && cases(x.cases, y.cases);
      }
      case StmtKind::Raise: {
        auto& x = a.as<ast::Raise>();
        auto& y = b.as<ast::Raise>();
        return expr(x.exc, y.exc) && expr(x.cause, y.cause);
      }
      case StmtKind::Try: return try_fields(a.as<ast::Try>(), b.as<ast::Try>());
      case StmtKind::TryStar: return try_fields(a.as<ast::TryStar>(), b.as<ast::TryStar>());
      case StmtKind::Assert: {
        auto& x = a.as<ast::Assert>();
        auto& y = b.as<ast::Assert>();
        return expr(x.test, y.test) && expr(x.msg, y.msg);
      }
      case StmtKind::Import: return aliases(a.as<ast::Import>().names, b.as<ast::Import>().names);
      case StmtKind::ImportFrom: {
        auto& x = a.as<ast::ImportFrom>();
        auto& y = b.as<ast::ImportFrom>();
        return opt_ident(x.module, y.module) && aliases(x.names, y.names) && x.level == y.level;
      }
      case StmtKind::Global: return idents(a.as<ast::Global>().names, b.as<ast::Global>().names);
      case StmtKind::Nonlocal: return idents(a.as<ast::Nonlocal>().names, b.as<ast::Nonlocal>().names);
      case StmtKind::Expr: return expr(a.as<ast::ExprStmt>().value, b.as<ast::ExprStmt>().value);
      case StmtKind::Pass:
      case StmtKind::Break:
      case StmtKind::Continue: return true;
    }
    return false;
  }

  bool expr_fields(const Expr& a, const Expr& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case ExprKind::BoolOp: {
        auto& x = a.as<ast::BoolOp>();
        auto& y = b.as<ast::BoolOp>();
        return x.op == y.op && exprs(x.values, y.values);
      }
      case ExprKind::NamedExpr: {
        auto& x = a.as<ast::NamedExpr>();
        auto& y = b.as<ast::NamedExpr>();
        return expr(x.target, y.target) && expr(x.value, y.value);
      }
      case ExprKind::BinOp: {
        auto& x = a.as<ast::BinOp>();
        auto& y = b.as<ast::BinOp>();
        return expr(x.left, y.left) && x.op == y.op && expr(x.right, y.right);
      }
      case ExprKind::UnaryOp: {
        auto& x = a.as<ast::UnaryOp>();
        auto& y = b.as<ast::UnaryOp>();
        return x.op == y.op && expr(x.operand, y.operand);
      }
      case ExprKind::Lambda: {
        auto& x = a.as<ast::Lambda>();
        auto& y = b.as<ast::Lambda>();
        return arguments(x.args, y.args) && expr(x.body, y.body);
      }
      case ExprKind::IfExp: {
        auto& x = a.as<ast::IfExp>();
        auto& y = b.as<ast::IfExp>();
        return expr(x.test, y.test) && expr(x.body, y.body) && expr(x.orelse, y.orelse);
      }
      case ExprKind::Dict: {
        auto& x = a.as<ast::Dict>();
        auto& y = b.as<ast::Dict>();
        return exprs(x.keys, y.keys) && exprs(x.values, y.values);
      }
      case ExprKind::Set: return exprs(a.as<ast::Set>().elts, b.as<ast::Set>().elts);
      case ExprKind::ListComp: return element_comprehension(a.as<ast::ListComp>(), b.as<ast::ListComp>());
      case ExprKind::SetComp: return element_comprehension(a.as<ast::SetComp>(), b.as<ast::SetComp>());
      case ExprKind::GeneratorExp:
        return element_comprehension(a.as<ast::GeneratorExp>(), b.as<ast::GeneratorExp>());
      case ExprKind::DictComp: {
        auto& x = a.as<ast::DictComp>();
        auto& y = b.as<ast::DictComp>();
        return expr(x.key, y.key) && expr(x.value, y.value) && comprehensions(x.generators, y.generators);
      }
      case ExprKind::Await: return expr(a.as<ast::Await>().value, b.as<ast::Await>().value);
      case ExprKind::Yield: return expr(a.as<ast::Yield>().value, b.as<ast::Yield>().value);
      case ExprKind::YieldFrom: return expr(a.as<ast::YieldFrom>().value, b.as<ast::YieldFrom>().value);
      case ExprKind::Compare: {
        auto& x = a.as<ast::Compare>();
        auto& y = b.as<ast::Compare>();
        return expr(x.left, y.left) &&
               list(x.ops, y.ops, [](CmpOperator p, CmpOperator q) { return p == q; }) &&
               exprs(x.comparators, y.comparators);
      }
      case ExprKind::Call: {
        auto& x = a.as<ast::Call>();
        auto& y = b.as<ast::Call>();
        return expr(x.func, y.func) && exprs(x.args, y.args) && keywords(x.keywords, y.keywords);
      }
      case ExprKind::FormattedValue: {
        auto& x = a.as<ast::FormattedValue>();
        auto& y = b.as<ast::FormattedValue>();
        return expr(x.value, y.value) && x.conversion == y.conversion && expr(x.format_spec, y.format_spec);
      }
      case ExprKind::Interpolation: {
        auto& x = a.as<ast::Interpolation>();
        auto& y = b.as<ast::Interpolation>();
        return expr(x.value, y.value) && constant(x.str, y.str) && x.conversion == y.conversion &&
               expr(x.format_spec, y.format_spec);
      }
      case ExprKind::JoinedStr: return exprs(a.as<ast::JoinedStr>().values, b.as<ast::JoinedStr>().values);
      case ExprKind::TemplateStr:
        return exprs(a.as<ast::TemplateStr>().values, b.as<ast::TemplateStr>().values);
      case ExprKind::Constant: {
        auto& x = a.as<ast::Constant>();
        auto& y = b.as<ast::Constant>();
        return constant(x.value, y.value) && x.kind_u == y.kind_u;
      }
      case ExprKind::Attribute: {
        auto& x = a.as<ast::Attribute>();
        auto& y = b.as<ast::Attribute>();
        return expr(x.value, y.value) && ident(x.attr, y.attr) && a.ctx == b.ctx;
      }
      case ExprKind::Subscript: {
        auto& x = a.as<ast::Subscript>();
        auto& y = b.as<ast::Subscript>();
        return expr(x.value, y.value) && expr(x.slice, y.slice) && a.ctx == b.ctx;
      }
      case ExprKind::Starred:
        return expr(a.as<ast::Starred>().value, b.as<ast::Starred>().value) && a.ctx == b.ctx;
      case ExprKind::Name: return ident(a.as<ast::Name>().id, b.as<ast::Name>().id) && a.ctx == b.ctx;
      case ExprKind::List: return exprs(a.as<ast::List>().elts, b.as<ast::List>().elts) && a.ctx == b.ctx;
      case ExprKind::Tuple: return exprs(a.as<ast::Tuple>().elts, b.as<ast::Tuple>().elts) && a.ctx == b.ctx;
      case ExprKind::Slice: {
        auto& x = a.as<ast::Slice>();
        auto& y = b.as<ast::Slice>();
        return expr(x.lower, y.lower) && expr(x.upper, y.upper) && expr(x.step, y.step);
      }
    }
    return false;
  }

  bool pattern_fields(const Pattern& a, const Pattern& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case PatternKind::MatchValue: return expr(a.as<ast::MatchValue>().value, b.as<ast::MatchValue>().value);
      case PatternKind::MatchSingleton:
        return constant(a.as<ast::MatchSingleton>().value, b.as<ast::MatchSingleton>().value);
      case PatternKind::MatchSequence:
        return patterns(a.as<ast::MatchSequence>().patterns, b.as<ast::MatchSequence>().patterns);
      case PatternKind::MatchMapping: {
        auto& x = a.as<ast::MatchMapping>();
        auto& y = b.as<ast::MatchMapping>();
        return exprs(x.keys, y.keys) && patterns(x.patterns, y.patterns) && opt_ident(x.rest, y.rest);
      }
      case PatternKind::MatchClass: {
        auto& x = a.as<ast::MatchClass>();
        auto& y = b.as<ast::MatchClass>();
        return expr(x.cls, y.cls) && patterns(x.patterns, y.patterns) && idents(x.kwd_attrs, y.kwd_attrs) &&
               patterns(x.kwd_patterns, y.kwd_patterns);
      }
      case PatternKind::MatchStar: return opt_ident(a.as<ast::MatchStar>().name, b.as<ast::MatchStar>().name);
      case PatternKind::MatchAs: {
        auto& x = a.as<ast::MatchAs>();
        auto& y = b.as<ast::MatchAs>();
        return pattern(x.pattern, y.pattern) && opt_ident(x.name, y.name);
      }
      case PatternKind::MatchOr:
        return patterns(a.as<ast::MatchOr>().patterns, b.as<ast::MatchOr>().patterns);
    }
    return false;
  }
};

}  // namespace

bool same_tree_nodes(NodeList<Stmt*> a, NodeList<Stmt*> b) { return NodeComparison{}.stmts(a, b); }

bool same_tree_dump(NodeList<Stmt*> a, NodeList<Stmt*> b) {
  if (same_tree_nodes(a, b)) return true;
  const std::string dump_a = dump_module(a);
  const std::string dump_b = dump_module(b);
  return dump_a == dump_b;
}

}  // namespace qm
