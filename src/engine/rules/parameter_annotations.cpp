// QX401: every parameter of a def has a type annotation, except the implicit
// self or cls of a method.
#include <fmt/format.h>

#include "engine/rules/name_lists.hpp"
#include "engine/rules/rule_groups.hpp"

namespace qm {

namespace {
constexpr std::string_view QX401_MESSAGE = "Parameter '{}' of '{}' has no type annotation.";
}  // namespace

void check_parameter_annotations(RuleContext& context) {
  for (const FunctionFact& f : context.functions) {
    ++context.steps;
    const std::string_view name = f.name();
    for (const Arg* p : explicit_parameters(*f.stmt, f.in_class, true)) {
      if (p->annotation != nullptr) continue;
      context.report("QX401", context.source.position(p->loc.line, p->loc.col),
                     fmt::format(QX401_MESSAGE, p->arg.as_str(), name));
    }
  }
}

}  // namespace qm
