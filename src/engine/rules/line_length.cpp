// QX101: lines longer than the line_length setting, in characters.
#include <fmt/format.h>

#include "engine/rules/rule_groups.hpp"
#include "support/utf8.hpp"

namespace qm {

namespace {
constexpr std::string_view QX101_MESSAGE = "Line has {} characters; limit is {}.";
}  // namespace

void check_line_length(RuleContext& context) {
  const uint64_t limit = context.settings.line_length;
  const auto& lines = context.source.lines;
  context.steps += lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A line cannot have more characters than bytes: the byte test spares the
    // count for every line that cannot be too long.
    if (lines[i].size() <= limit) continue;
    context.steps += lines[i].size();
    const uint64_t count = count_utf8_chars(lines[i]);
    if (count > limit) {
      context.report("QX101", i + 1, limit + 1, fmt::format(QX101_MESSAGE, count, limit));
    }
  }
}

}  // namespace qm
