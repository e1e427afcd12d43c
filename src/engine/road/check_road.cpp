#include "engine/road/check_road.hpp"

#include <cstdio>
#include <optional>

#include "engine/source/findings.hpp"
#include "engine/source/front_end.hpp"
#include "engine/source/source_file.hpp"
#include "support/internal_failure.hpp"

namespace qm {

namespace {

// Steps 6a to 6f: the facts, the context and every rule group. Gives the
// violations, or nothing after an internal failure (whose report has gone to
// standard error); whatever was gathered before the failure is dropped.
std::optional<std::vector<Violation>> run_rule_groups(const SourceFile& source, NodeList<Stmt*> module,
                                                      const Settings& settings,
                                                      std::span<const RuleGroup> groups) {
  try {
    std::vector<FunctionFact> functions;
    std::vector<ClassFact> classes;
    collect_definitions(module, false, functions, classes);
    std::vector<Binding> bindings = collect_bindings(source, module);
    ModuleConstants constants = collect_module_constants(module);
    TypeAliasNames type_aliases = collect_type_alias_names(module);
    RuleContext context{
        std::move(bindings),  std::move(functions),   std::move(classes), {}, source, module, settings,
        std::move(constants), std::move(type_aliases), {}};
    for (const RuleGroup& group : groups) group.run(context);
    return std::move(context.violations);
  } catch (const InternalFailure& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return std::nullopt;
  }
}

}  // namespace

CheckResult check_file_rules_with(std::string_view path, std::string_view raw, const Settings& settings,
                                  std::span<const RuleGroup> groups) {
  // 1-4. Decoding, the NUL guard, the coding declaration, the parse and the
  // compile-time checks. Undecodable bytes give QX002 alone, beyond selection
  // and suppression (the text was never read).
  auto read = read_source(raw, {});
  if (!read) {
    if (read.error().step == FrontStep::Decoding) {
      return std::vector{make_diagnostic(path, 1, 1, "QX002", std::string(QX002_MESSAGE))};
    }
    return std::unexpected(std::move(read.error().failure));
  }
  const Module& module = read->module;

  // 5. The source file with its suppression comments.
  const SourceFile source = SourceFile::build(read->text, read->comments);

  // 6. Facts and rule groups, guarded.
  std::optional<std::vector<Violation>> violations = run_rule_groups(source, module.body, settings, groups);
  if (!violations) return std::vector{make_diagnostic(path, 1, 1, "QX000", std::string(QX000_MESSAGE))};

  // 7-8. Sorted on every field, and converted.
  return sorted_diagnostics(path, std::move(*violations), Repeats::Keep);
}

CheckResult check_file_rules(std::string_view path, std::string_view raw, const Settings& settings) {
  return check_file_rules_with(path, raw, settings, RULE_GROUPS);
}

}  // namespace qm
