// QX302: a def's docstring has a summary and the sections its signature and
// body call for.
#include <fmt/format.h>

#include "engine/rules/docstring_model.hpp"
#include "engine/source/newlines.hpp"
#include "engine/rules/rule_groups.hpp"
#include "parser/ast/scope_search.hpp"

namespace qm {

namespace {

constexpr std::string_view QX302_MESSAGE = "Docstring of '{}' has no {}.";

} // namespace

void check_docstring_sections(RuleContext &context) {
  const bool strict = context.settings.profile == "strict";
  for (const FunctionFact &f : context.functions) {
    ++context.steps;
    const Expr *doc = docstring_of(f.body());
    if (!doc)
      continue;
    const std::string text =
        normalize_newlines(*docstring_text(*doc));
    const std::string_view name = f.name();
    const Position at =
        context.source.name_position(f.stmt->loc.line, f.stmt->loc.col, name);
    const DocstringSections sections = parse_docstring_sections(text);
    auto missing = [&](std::string_view word) {
      context.report("QX302", at,
                     fmt::format(QX302_MESSAGE, name, word));
    };
    if (strip_python_space(text).empty())
      missing("summary line");
    if (!sections.contains("Args") &&
        !parameter_names(*f.stmt, f.in_class).empty())
      missing("Args section");
    if (!sections.contains("Returns") && name != "__init__" &&
        !(sections.contains("Yields") &&
          body_yields(f.body(), ScopeReach::WrittenInBody))) {
      missing("Returns section");
    }
    if (strict && !sections.contains("Warnings"))
      missing("Warnings section");
  }
}

} // namespace qm
