// QX201: single-character names.
#include <fmt/format.h>

#include "engine/rules/rule_groups.hpp"
#include "support/utf8.hpp"

namespace qm {

namespace {
constexpr std::string_view QX201_MESSAGE = "Name '{}' is a single character; use a meaningful name.";

bool is_one_character(std::string_view name) {
  return !name.empty() && name.size() <= 4 && count_utf8_chars(name) == 1;
}
}  // namespace

void check_short_names(RuleContext& context) {
  for (const Binding& b : context.bindings) {
    ++context.steps;
    if (!is_one_character(b.name) || b.name == "_") continue;
    // "from m import x" keeps the module's own one-letter name.
    if (b.kind == BindingKind::Import && is_one_character(b.detail)) continue;
    context.report("QX201", b.line, b.column, fmt::format(QX201_MESSAGE, b.name));
  }
}

}  // namespace qm
