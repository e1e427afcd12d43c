// QX504: importing a module should do nothing but define things; the first
// top-level statement that runs other code is reported, once.
#include <algorithm>

#include "parser/ast/child_expressions.hpp"
#include "engine/facts/name_shapes.hpp"
#include "engine/rules/rule_groups.hpp"
#include "engine/rules/statement_predicates.hpp"

namespace qm {

namespace {

constexpr std::string_view QX504_MESSAGE =
    "Module runs code at import time; move it into functions called from the main block.";

// Covers constant-shaped names and dunders such as __all__ or __version__.
bool is_definition_name(std::string_view name) { return is_constant_name(name) || is_dunder(name); }

}  // namespace

// Reports any Call reachable through for_each_child at any depth, e.g. inside "[f(x)]".
bool contains_call(const Expr& e) {
  if (e.is<ast::Call>()) return true;
  bool found = false;
  for_each_child(e, [&](const Expr& c) { found = found || contains_call(c); });
  return found;
}

// Constant expression statements, such as a module docstring, are allowed. An If is allowed only
// as a main or type-checking block. A Try is allowed when every statement in all its blocks passes
// this same test, e.g. "try: import x" with "except ImportError: x = None". Except-handler type
// expressions are not examined.
bool is_allowed_at_import(const Stmt& s) {
  switch (s.kind) {
    case StmtKind::FunctionDef:
    case StmtKind::AsyncFunctionDef:
    case StmtKind::ClassDef:
    case StmtKind::TypeAlias:
    case StmtKind::Import:
    case StmtKind::ImportFrom:
    case StmtKind::Pass:
      return true;
    case StmtKind::Expr:
      return s.as<ast::ExprStmt>().value->is<ast::Constant>();
    case StmtKind::If:
      return is_main_block(s) || is_type_checking_block(s);
    case StmtKind::Try: {
      auto& t = s.as<ast::Try>();
      auto all_allowed = [](NodeList<Stmt*> block) {
        for (const Stmt* inner : block)
          if (!is_allowed_at_import(*inner)) return false;
        return true;
      };
      if (!all_allowed(t.body) || !all_allowed(t.orelse) || !all_allowed(t.finalbody)) return false;
      for (const ExceptHandler* h : t.handlers)
        if (!all_allowed(h->body)) return false;
      return true;
    }
    case StmtKind::AnnAssign: {
      auto& a = s.as<ast::AnnAssign>();
      const auto names = assigned_names(s);
      // A single definition-named target is allowed even with a call, as in "MAX: int =
      // compute()". Other annotated assignments pass if they have no value or a call-free one.
      if (names.size() == 1 && is_definition_name(names[0])) return true;
      return !a.value || !contains_call(*a.value);
    }
    case StmtKind::Assign: {
      auto& a = s.as<ast::Assign>();
      const auto names = assigned_names(s);
      // Passes when the name count equals the target count and every name is definition-shaped, as
      // in "X = f()" or "__all__ = [...]". Otherwise only a call-free value passes, so "x = 1" is
      // allowed and "x = f()" is reported.
      if (names.size() == a.targets.size() && std::ranges::all_of(names, is_definition_name)) return true;
      return !contains_call(*a.value);
    }
    default:
      return false;
  }
}

void check_module_code(RuleContext& context) {
  for (const Stmt* s : context.module) {
    ++context.steps;
    if (is_allowed_at_import(*s)) continue;
    context.report("QX504", context.source.position(s->loc.line, s->loc.col), std::string(QX504_MESSAGE));
    // Returning after the first report keeps QX504 to one finding per module.
    return;
  }
}

}  // namespace qm
