#include "engine/rules/rule_context.hpp"

#include "engine/source/diagnostic.hpp"

namespace qm {

WorkCounter RULE_GROUP_STEPS("rule group steps");

void RuleContext::report(std::string_view code, uint64_t line, uint64_t column, std::string message) {
  if (!is_rule_selected(settings, code)) return;
  if (source.noqa.suppresses(line, code)) return;
  violations.push_back(Violation{std::move(message), code, line, column});
}

}  // namespace qm
