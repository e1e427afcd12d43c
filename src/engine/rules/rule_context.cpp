#include "engine/rules/rule_context.hpp"

#include "engine/source/diagnostic.hpp"

namespace qm {

void RuleContext::report(std::string_view code, uint64_t line, uint64_t column, std::string message) {
  if (!is_rule_selected(settings, code)) return;
  if (source.noqa.suppresses(line, code)) return;
  violations.push_back(Violation{std::move(message), code, line, column});
}

}  // namespace qm
