// QX102: a module constant's name must be UPPER_CASE.
#include <fmt/format.h>

#include "engine/facts/name_shapes.hpp"
#include "engine/rules/rule_groups.hpp"
#include "engine/rules/upper_case.hpp"

namespace qm {

namespace {
constexpr std::string_view QX102_MESSAGE = "Constant '{}' should be UPPER_CASE ('{}').";
}  // namespace

void check_constant_names(RuleContext& context) {
  // The driver sorts every finding, so the map's order never shows.
  for (const auto& [name, statement] : context.constants) {
    ++context.steps;
    if (is_constant_name(name)) continue;
    const Expr* target = statement->is<ast::AnnAssign>() ? statement->as<ast::AnnAssign>().target
                                                         : statement->as<ast::Assign>().targets[0];
    context.report("QX102", context.source.position(target->loc.line, target->loc.col),
                   fmt::format(QX102_MESSAGE, name, to_upper_case(name)));
  }
}

}  // namespace qm
