// QX501 and QX502: functions longer than the preferred and the maximal number
// of lines, decorators included.
#include <fmt/format.h>

#include <algorithm>

#include "engine/rules/rule_groups.hpp"

namespace qm {

namespace {
constexpr std::string_view QX501_MESSAGE = "Function '{}' spans {} lines; preferred {}.";
constexpr std::string_view QX502_MESSAGE = "Function '{}' spans {} lines; limit {}.";
}  // namespace

// QX502 takes precedence, so a function over the limit gets only QX502. With preferred 50 and max
// 100, a span of 120 gives QX502 and a span of 70 gives QX501.
void check_function_sizes(RuleContext& context) {
  const uint64_t preferred = context.settings.function_preferred_lines;
  const uint64_t max = context.settings.function_max_lines;
  for (const FunctionFact& f : context.functions) {
    ++context.steps;
    const Loc& loc = f.stmt->loc;
    uint64_t start = loc.line;
    for (const Expr* d : f.decorators()) start = std::min<uint64_t>(start, d->loc.line);
    const uint64_t span = uint64_t{loc.end_line} - start + 1;
    const std::string_view name = f.name();
    if (span > max) {
      context.report("QX502", context.source.name_position(loc.line, loc.col, name),
                     fmt::format(QX502_MESSAGE, name, span, max));
    } else if (span > preferred) {
      context.report("QX501", context.source.name_position(loc.line, loc.col, name),
                     fmt::format(QX501_MESSAGE, name, span, preferred));
    }
  }
}

}  // namespace qm
