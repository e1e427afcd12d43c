/*
 * Defines the counter for rule-group steps and the filtered append that every rule's report call
 * goes through.
 */
#include "engine/rules/rule_context.hpp"

#include "engine/source/diagnostic.hpp"

namespace qm {

WorkCounter RULE_GROUP_STEPS("rule group steps");

void RuleContext::report(std::string_view code, uint64_t line, uint64_t column, std::string message) {
  if (!finding_passes(settings, source, code, line)) return;
  violations.push_back(Violation{std::string(code), line, column, std::move(message)});
}

}  // namespace qm
