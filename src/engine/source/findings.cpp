/*
 * Filters findings through selection and suppression and turns the kept violations into sorted
 * diagnostics. Sorting comes first because std::ranges::unique drops only adjacent equal elements,
 * so only sorted input loses every repeat.
 */
#include "engine/source/findings.hpp"

#include <algorithm>
#include <tuple>

namespace qm {

bool finding_passes(const Settings& settings, const SourceFile& source, std::string_view code, uint64_t line,
                    uint64_t also_line) {
  // With also_line 0 only the finding's own line is tested; a suppression covering either line is
  // enough to drop it.
  return is_rule_selected(settings, code) && !source.noqa.suppresses(line, code) &&
         (also_line == 0 || !source.noqa.suppresses(also_line, code));
}

std::vector<Diagnostic> sorted_diagnostics(std::string_view path, std::vector<Violation>&& violations,
                                           Repeats repeats) {
  std::ranges::sort(violations, [](const Violation& a, const Violation& b) {
    return std::tie(a.line, a.column, a.code, a.message) < std::tie(b.line, b.column, b.code, b.message);
  });
  if (repeats == Repeats::Drop) {
    const auto repeated = std::ranges::unique(violations);
    violations.erase(repeated.begin(), repeated.end());
  }
  std::vector<Diagnostic> diagnostics;
  diagnostics.reserve(violations.size());
  for (Violation& v : violations) {
    diagnostics.push_back(make_diagnostic(path, v.line, v.column, v.code, std::move(v.message)));
  }
  return diagnostics;
}

}  // namespace qm
