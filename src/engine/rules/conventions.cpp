// QX204: snake_case names and PascalCase classes.
#include <fmt/format.h>

#include "engine/facts/name_shapes.hpp"
#include "engine/rules/name_lists.hpp"
#include "engine/rules/rule_groups.hpp"

namespace qm {

namespace {

constexpr std::string_view QX204_CLASS_MESSAGE = "Class '{}' should be PascalCase.";
constexpr std::string_view QX204_NAME_MESSAGE = "Name '{}' should be snake_case.";

// True for "_", "__" and so on, and also for the empty name, because find_first_not_of on an empty
// view returns npos.
bool is_underscores_only(std::string_view name) {
  return name.find_first_not_of('_') == std::string_view::npos;
}

// Imports are always exempt, and module-level type aliases are too. Dunders and underscore-only
// names are exempt in any scope. At module or class scope, names shaped like constants or recorded
// as constants are exempt. Framework methods are exempt only in class scope, so a function-local
// name gets only the scope-free tests.
bool is_skipped(const RuleContext& context, const Binding& b) {
  if (b.kind == BindingKind::Import) return true;
  const bool module_scope = b.scope_kind == BindingScopeKind::Module;
  if (module_scope && context.type_aliases.contains(std::string(b.name))) return true;
  if (is_dunder(b.name) || is_underscores_only(b.name)) return true;
  if (module_scope || b.scope_kind == BindingScopeKind::Class) {
    if (is_constant_name(b.name) || context.constants.contains(std::string(b.name))) return true;
    if (b.scope_kind == BindingScopeKind::Class && is_framework_method(b.name)) return true;
  }
  return false;
}

}  // namespace

void check_conventions(RuleContext& context) {
  for (const Binding& b : context.bindings) {
    ++context.steps;
    if (is_skipped(context, b)) continue;
    // Classes are held to is_class_name and every other binding kind to is_snake_case_name. Both
    // report under QX204, each with its own message.
    if (b.kind == BindingKind::Class) {
      if (!is_class_name(b.name)) {
        context.report("QX204", b.line, b.column, fmt::format(QX204_CLASS_MESSAGE, b.name));
      }
    } else if (!is_snake_case_name(b.name)) {
      context.report("QX204", b.line, b.column, fmt::format(QX204_NAME_MESSAGE, b.name));
    }
  }
}

}  // namespace qm
