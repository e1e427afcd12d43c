// QX103: constants belong after the imports and before any other code.
#include <fmt/format.h>

#include "engine/facts/name_shapes.hpp"
#include "engine/rules/rule_groups.hpp"
#include "engine/rules/statement_predicates.hpp"

namespace qm {

namespace {

constexpr std::string_view QX103_MESSAGE =
    "Constant '{}' should be defined after the imports, before other code.";

// The constants map is searched with a std::string, so the view is copied for each lookup.
bool is_module_constant(const RuleContext& context, std::string_view name) {
  return context.constants.contains(std::string(name));
}

// A statement keeps the header when it is an import, a type alias, an expression statement whose
// value is a constant, a type-checking block, or an assignment whose names are all acceptable; one
// that assigns no names ends the header.
bool keeps_header(RuleContext& context, const Stmt& s) {
  switch (s.kind) {
    case StmtKind::Import:
    case StmtKind::ImportFrom:
    case StmtKind::TypeAlias:
      return true;
    case StmtKind::Expr:
      return s.as<ast::ExprStmt>().value->is<ast::Constant>();
    default:
      break;
  }
  if (is_type_checking_block(s)) return true;
  const auto names = assigned_names(s);
  if (names.empty()) return false;
  // Steps count every name up front, even when the loop stops at the first name that is not
  // acceptable.
  context.steps += names.size();
  for (std::string_view name : names) {
    const bool acceptable = is_module_constant(context, name) || is_dunder(name) ||
                            context.type_aliases.contains(std::string(name)) || is_constant_name(name);
    if (!acceptable) return false;
  }
  return true;
}

}  // namespace

void check_constant_placement(RuleContext& context) {
  // The header ends at the first statement that does not keep it; that statement is never
  // reported, and every later one that assigns a constant-like name is.
  bool header = true;
  for (const Stmt* s : context.module) {
    ++context.steps;
    if (header) {
      header = keeps_header(context, *s);
      continue;
    }
    for (std::string_view name : assigned_names(*s)) {
      ++context.steps;
      if (!is_module_constant(context, name) && !is_constant_name(name)) continue;
      // The position is always the first target, so all names reported from one statement share
      // one position.
      const Expr* target =
          s->is<ast::AnnAssign>() ? s->as<ast::AnnAssign>().target : s->as<ast::Assign>().targets[0];
      context.report("QX103", context.source.position(target->loc.line, target->loc.col),
                     fmt::format(QX103_MESSAGE, name));
    }
  }
}

}  // namespace qm
