// QX402: every def has a return annotation; "__init__" is exempt outside the
// strict profile.
#include <fmt/format.h>

#include "engine/rules/rule_groups.hpp"

namespace qm {

namespace {
constexpr std::string_view QX402_MESSAGE = "Function '{}' has no return annotation.";
}  // namespace

void check_return_annotations(RuleContext& context) {
  const bool strict = context.settings.profile == "strict";
  for (const FunctionFact& f : context.functions) {
    ++context.steps;
    if (f.returns() != nullptr) continue;
    const std::string_view name = f.name();
    if (name == "__init__" && !strict) continue;
    context.report("QX402", context.source.name_position(f.stmt->loc.line, f.stmt->loc.col, name),
                   fmt::format(QX402_MESSAGE, name));
  }
}

}  // namespace qm
