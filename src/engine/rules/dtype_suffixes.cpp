// QX203 (strict profile): a variable's name ends with the type word of the
// value assigned to it.
#include <fmt/format.h>

#include "engine/facts/name_shapes.hpp"
#include "engine/rules/rule_groups.hpp"
#include "engine/rules/type_suffix.hpp"
#include "engine/source/diagnostic.hpp"

namespace qm {

namespace {

constexpr std::string_view QX203_MESSAGE = "Variable '{0}' holds a {1}; name it '{2}_{1}'.";

// Module-level constants are named by QX102, not by their type.
bool is_in_scope(const RuleContext& context, const Binding& b) {
  switch (b.scope_kind) {
    case BindingScopeKind::Function: return true;
    case BindingScopeKind::Module:
      return !context.constants.contains(std::string(b.name)) && !is_constant_name(b.name);
    default: return false;
  }
}

}  // namespace

void check_dtype_suffixes(RuleContext& context) {
  // Off in every profile but "strict": then no work and no shadow set.
  if (!is_rule_selected(context.settings, "QX203")) return;
  for (const Binding& b : context.bindings) {
    ++context.steps;
    if (b.kind != BindingKind::Variable || b.value == nullptr || is_dunder(b.name)) continue;
    if (!is_in_scope(context, b)) continue;
    const std::string_view word = value_type_word(*b.value, context);
    if (word.empty() || has_type_suffix(b.name, word)) continue;
    const std::string_view stem = b.name.substr(0, b.name.find_last_not_of('_') + 1);
    context.report("QX203", b.line, b.column, fmt::format(QX203_MESSAGE, b.name, word, stem));
  }
}

}  // namespace qm
