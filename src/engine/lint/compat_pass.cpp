#include "engine/lint/compat_pass.hpp"

#include <algorithm>

#include "engine/compat_pycodestyle/compound_statements.hpp"
#include "engine/compat_pycodestyle/import_prelude.hpp"
#include "engine/compat_pycodestyle/style_checks.hpp"
#include "engine/compat_pyflakes/pyflakes_checker.hpp"
#include "engine/compat_scope/scope_analysis.hpp"
#include "engine/source/diagnostic.hpp"

namespace qm {

bool any_code_selected(const Settings& settings, std::span<const std::string_view> codes) {
  // None of these codes is always selected or strict-only, so the rule
  // selection is exactly the prefix test.
  return std::ranges::any_of(codes, [&](std::string_view code) { return is_rule_selected(settings, code); });
}

CompatGroups open_compat_groups(const Settings& settings, bool have_tokens) {
  return CompatGroups{
      .compound_statements = have_tokens && any_code_selected(settings, COMPOUND_STATEMENT_CODES),
      .pyflakes = any_code_selected(settings, PYFLAKES_CODES),
      .scope = any_code_selected(settings, SCOPE_CODES),
      .import_prelude = any_code_selected(settings, IMPORT_PRELUDE_CODES),
      .style = any_code_selected(settings, STYLE_CODES),
  };
}

std::vector<CompatFinding> check_compat(const CompatInput& input) {
  std::vector<CompatFinding> out;
  const CompatGroups groups = open_compat_groups(input.settings, !input.tokens.empty());
  // Each group appends its findings to `out` under its gate, in this order.
  if (groups.compound_statements) {
    check_compound_statements(input.statements, input.tokens, input.text, input.source, out);
  }
  if (groups.pyflakes) {
    run_pyflakes_checks(input.statements, input.text, input.source, input.tokens, out);
  }
  if (groups.scope) {
    run_scope_analysis(input.path, input.statements, input.text, input.source, out);
  }
  if (groups.import_prelude) {
    check_import_prelude(input.statements, input.source, out);
  }
  if (groups.style) {
    run_style_checks(input.statements, input.source, name_classes_for_style<NameClasses>(input, has_type_comparison),
                     out);
  }
  return out;
}

}  // namespace qm
