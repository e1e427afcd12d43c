// QX503: a top-level main block longer than main_max_lines lines.
#include <fmt/format.h>

#include "engine/rules/rule_groups.hpp"
#include "engine/rules/statement_predicates.hpp"

namespace qm {

namespace {
constexpr std::string_view QX503_MESSAGE = "The main block spans {} lines; limit {}.";
}  // namespace

void check_main_block_size(RuleContext& context) {
  const uint64_t limit = context.settings.main_max_lines;
  // Only top-level statements are examined, and each main block found is measured separately.
  for (const Stmt* s : context.module) {
    ++context.steps;
    if (!is_main_block(*s)) continue;
    const uint32_t span = s->loc.end_line - s->loc.line + 1;
    if (span > limit) {
      context.report("QX503", context.source.position(s->loc.line, s->loc.col),
                     fmt::format(QX503_MESSAGE, span, limit));
    }
  }
}

}  // namespace qm
