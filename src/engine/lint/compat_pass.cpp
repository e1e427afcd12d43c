#include "engine/lint/compat_pass.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "engine/compat_pycodestyle/compound_statements.hpp"
#include "engine/compat_pycodestyle/import_prelude.hpp"
#include "engine/compat_pycodestyle/style_checks.hpp"
#include "engine/compat_pyflakes/pyflakes_checker.hpp"
#include "engine/compat_scope/scope_analysis.hpp"
#include "engine/correctness/correctness.hpp"
#include "engine/source/diagnostic.hpp"
#include "parser/ast/shared_walk.hpp"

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

namespace {

// A pass's visit in a shared walk, called only when the pass is open.
template <class Visit>
struct OpenVisit {
  Visit* visit = nullptr;  // null when the pass is closed

  template <class Node>
    requires requires(Visit& v, const Node& n) { v.enter(n); }
  void enter(const Node& node) {
    if (visit != nullptr) visit->enter(node);
  }
};

}  // namespace

std::vector<LintFinding> check_compat_and_correctness(const CompatInput& input) {
  std::vector<LintFinding> out;
  const CompatGroups groups = open_compat_groups(input.settings, !input.tokens.empty());

  // The string annotations that the pyflakes group reads, the scope analysis
  // reads again later: when both run, each is read once.
  ForwardReferences forward_references(groups.pyflakes && groups.scope);

  // The node checks of the pyflakes and style groups, the correctness checks
  // and the scope group's pre-pass look at every node, parents first: they
  // share one walk.
  std::optional<PyflakesChecker> pyflakes;
  std::optional<PyflakesVisit> pyflakes_visit;
  if (groups.pyflakes) pyflakes_visit.emplace(pyflakes.emplace(input.source, input.tokens, forward_references));
  std::optional<StyleChecker> style;
  std::optional<StyleVisit> style_visit;
  if (groups.style) {
    style_visit.emplace(style.emplace(input.source, input.statements,
                                      name_classes_for_style<NameClasses>(input, has_type_comparison)));
  }
  std::optional<ScopePrescan> prescan;
  if (groups.scope) prescan.emplace();
  std::vector<LintFinding> correctness_findings;
  CorrectnessFindings correctness_sink{input.source, correctness_findings};
  check_unreachable(input.statements, correctness_sink);
  CorrectnessVisit correctness(correctness_sink);
  OpenVisit<PyflakesVisit> open_pyflakes{pyflakes_visit ? &*pyflakes_visit : nullptr};
  OpenVisit<StyleVisit> open_style{style_visit ? &*style_visit : nullptr};
  OpenVisit<ScopePrescan> open_prescan{prescan ? &*prescan : nullptr};
  SharedWalk(open_pyflakes, correctness, open_style, open_prescan).stmts(input.statements);

  // Each group appends its findings to `out` under its gate, in this order.
  const auto append = [&](std::vector<LintFinding>& findings) {
    out.insert(out.end(), std::make_move_iterator(findings.begin()), std::make_move_iterator(findings.end()));
  };
  if (groups.compound_statements) {
    check_compound_statements(input.statements, input.tokens, input.text, input.source, out);
  }
  if (pyflakes) append(pyflakes->findings);
  if (prescan) {
    run_scope_analysis(input.path, input.statements, input.source, std::move(*prescan),
                       forward_references, out);
  }
  if (groups.import_prelude) {
    check_import_prelude(input.statements, input.source, out);
  }
  if (style) append(style->findings);
  append(correctness_findings);
  return out;
}

}  // namespace qm
