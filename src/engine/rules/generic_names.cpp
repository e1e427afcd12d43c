// QX205 (strict profile): names from the list of generic words.
#include <fmt/format.h>

#include "engine/rules/name_lists.hpp"
#include "engine/rules/rule_groups.hpp"
#include "engine/source/diagnostic.hpp"

namespace qm {

namespace {
constexpr std::string_view QX205_MESSAGE = "Name '{}' is generic; describe what it holds.";
}  // namespace

void check_generic_names(RuleContext& context) {
  // Off in every profile but "strict": then neither the work nor the set.
  if (!is_rule_selected(context.settings, "QX205")) return;
  const NameSet& generic = generic_binding_names();
  for (const Binding& b : context.bindings) {
    ++context.steps;
    if (b.kind == BindingKind::Import || !generic.contains(b.name)) continue;
    context.report("QX205", b.line, b.column, fmt::format(QX205_MESSAGE, b.name));
  }
}

}  // namespace qm
