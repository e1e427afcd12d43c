// QX302: a def's docstring has a summary and the sections its signature and
// body call for.
#include <fmt/format.h>

#include "parser/ast/child_expressions.hpp"
#include "engine/facts/stmt_blocks.hpp"
#include "engine/rules/docstring_model.hpp"
#include "engine/source/newlines.hpp"
#include "engine/rules/rule_groups.hpp"

namespace qm {

namespace {

constexpr std::string_view QX302_MESSAGE = "Docstring of '{}' has no {}.";

// Lambda bodies are not searched, because a yield there belongs to the lambda. Every other child
// is searched recursively through for_each_child.
bool expr_yields(const Expr &e) {
  if (e.kind == ExprKind::Yield || e.kind == ExprKind::YieldFrom)
    return true;
  if (e.kind == ExprKind::Lambda)
    return false;
  bool found = false;
  // Once found is set, the || stops further recursion, but for_each_child still walks the
  // remaining children.
  for_each_child(e, [&](const Expr &c) { found = found || expr_yields(c); });
  return found;
}

bool opt_yields(const Expr *e) { return e && expr_yields(*e); }

bool list_yields(NodeList<Expr *> list) {
  for (const Expr *e : list)
    if (opt_yields(e))
      return true;
  return false;
}

// The expressions a statement holds itself (not those of its nested blocks).
// Match patterns hold only literals and dotted names, so they cannot yield.
bool own_expressions_yield(const Stmt &s) {
  // Only expressions the statement holds directly are checked here. Nested statement blocks, such
  // as loop bodies or try handler bodies, are left to body_yields through for_each_block.
  switch (s.kind) {
  case StmtKind::Return:
    return opt_yields(s.as<ast::Return>().value);
  case StmtKind::Delete:
    return list_yields(s.as<ast::Delete>().targets);
  case StmtKind::Assign:
    return list_yields(s.as<ast::Assign>().targets) ||
           opt_yields(s.as<ast::Assign>().value);
  case StmtKind::AugAssign:
    return opt_yields(s.as<ast::AugAssign>().target) ||
           opt_yields(s.as<ast::AugAssign>().value);
  case StmtKind::AnnAssign: {
    auto &a = s.as<ast::AnnAssign>();
    return opt_yields(a.target) || opt_yields(a.annotation) ||
           opt_yields(a.value);
  }
  case StmtKind::For:
    return opt_yields(s.as<ast::For>().target) ||
           opt_yields(s.as<ast::For>().iter);
  case StmtKind::AsyncFor:
    return opt_yields(s.as<ast::AsyncFor>().target) ||
           opt_yields(s.as<ast::AsyncFor>().iter);
  case StmtKind::While:
    return opt_yields(s.as<ast::While>().test);
  case StmtKind::If:
    return opt_yields(s.as<ast::If>().test);
  // For each with-item, both the context expression and the optional "as" target are searched.
  case StmtKind::With:
  case StmtKind::AsyncWith: {
    const NodeList<WithItem *> items = s.kind == StmtKind::With
                                           ? s.as<ast::With>().items
                                           : s.as<ast::AsyncWith>().items;
    for (const WithItem *i : items)
      if (opt_yields(i->context_expr) || opt_yields(i->optional_vars))
        return true;
    return false;
  }
  case StmtKind::Match: {
    if (opt_yields(s.as<ast::Match>().subject))
      return true;
    for (const MatchCase *c : s.as<ast::Match>().cases)
      if (opt_yields(c->guard))
        return true;
    return false;
  }
  case StmtKind::Raise:
    return opt_yields(s.as<ast::Raise>().exc) ||
           opt_yields(s.as<ast::Raise>().cause);
  case StmtKind::Try:
  case StmtKind::TryStar: {
    const NodeList<ExceptHandler *> handlers =
        s.kind == StmtKind::Try ? s.as<ast::Try>().handlers
                                : s.as<ast::TryStar>().handlers;
    for (const ExceptHandler *h : handlers)
      if (opt_yields(h->type))
        return true;
    return false;
  }
  case StmtKind::Assert:
    return opt_yields(s.as<ast::Assert>().test) ||
           opt_yields(s.as<ast::Assert>().msg);
  case StmtKind::Expr:
    return opt_yields(s.as<ast::ExprStmt>().value);
  case StmtKind::TypeAlias:
    // A yield is refused inside a type alias, so its parts never hold one.
  default:
    return false;
  }
}

} // namespace

// Nested def and class bodies are skipped, because a yield there makes the inner function a
// generator, not this one. Trace for "if x: yield 1": the If's own test does not yield, then
// for_each_block recurses into its body and finds the ExprStmt yield.
bool body_yields(NodeList<Stmt *> body) {
  for (const Stmt *s : body) {
    if (s->kind == StmtKind::FunctionDef ||
        s->kind == StmtKind::AsyncFunctionDef ||
        s->kind == StmtKind::ClassDef) {
      continue;
    }
    if (own_expressions_yield(*s))
      return true;
    bool found = false;
    for_each_block(*s, [&](NodeList<Stmt *> block) {
      found = found || body_yields(block);
    });
    if (found)
      return true;
  }
  return false;
}

void check_docstring_sections(RuleContext &context) {
  // Only the "strict" profile also requires a Warnings section.
  const bool strict = context.settings.profile == "strict";
  for (const FunctionFact &f : context.functions) {
    ++context.steps;
    const Expr *doc = docstring_of(f.body());
    if (!doc)
      continue;
    // Newlines are normalised first because docstring_lines and parse_docstring_sections split on
    // "\n" only.
    const std::string text =
        normalize_newlines(*docstring_text(*doc));
    const std::string_view name = f.name();
    // Every QX302 finding for this def is placed at the def's name, using the statement's position
    // and the name.
    const Position at =
        context.source.name_position(f.stmt->loc.line, f.stmt->loc.col, name);
    const DocstringSections sections = parse_docstring_sections(text);
    // The word fills the second placeholder, e.g. "Docstring of 'f' has no Args section."
    auto missing = [&](std::string_view word) {
      context.report("QX302", at,
                     fmt::format(fmt::runtime(QX302_MESSAGE), name, word));
    };
    // An empty or white-space-only docstring has no summary.
    if (strip_python_space(text).empty())
      missing("summary line");
    // Args is demanded only when the def has documentable parameters, so a method taking only self
    // needs none.
    if (!sections.contains("Args") &&
        !parameter_names(*f.stmt, f.in_class).empty())
      missing("Args section");
    // Returns is waived for __init__. It is also waived when the docstring has a Yields section
    // and the body really yields. A Yields section without a yield still requires Returns.
    if (!sections.contains("Returns") && name != "__init__" &&
        !(sections.contains("Yields") && body_yields(f.body()))) {
      missing("Returns section");
    }
    if (strict && !sections.contains("Warnings"))
      missing("Warnings section");
  }
}

} // namespace qm
