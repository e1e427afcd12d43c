#include "engine/road/check_road.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "engine/source/decoding.hpp"
#include "engine/source/source_file.hpp"
#include "parser/compile/compile_checks.hpp"
#include "parser/grammar/parser.hpp"
#include "support/internal_failure.hpp"
#include "support/parse_error.hpp"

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
  // 1. Decoding: undecodable bytes give QX002 alone, beyond selection and
  // suppression (the text was never read).
  const std::optional<std::string_view> decoded = decode_source(raw);
  if (!decoded) return std::vector{make_diagnostic(path, 1, 1, "QX002", std::string(QX002_MESSAGE))};
  const std::string_view text = *decoded;

  // 2. A NUL anywhere, in a comment or a string included.
  if (text.find('\0') != std::string_view::npos)
    return std::unexpected(CompileFailure{std::string(NUL_MESSAGE), 1, 1});

  // A coding declaration that the interpreters refuse although it names UTF-8.
  if (auto problem = find_coding_problem(raw)) {
    return std::unexpected(CompileFailure{std::move(problem->message), problem->line, 0});
  }

  // 3. Parse.
  auto parsed = parse_module_with_comments(text);
  if (!parsed) {
    SyntaxErrorReport report = locate_syntax_error(std::move(parsed.error()), text);
    return std::unexpected(CompileFailure{std::move(report.message), report.line, report.offset});
  }
  const Module& module = parsed->first;

  // 4. The compile-time checks: the errors CPython raises after parsing.
  if (auto compiled = run_compile_checks(module.body); !compiled) {
    CompileError& e = compiled.error();
    return std::unexpected(CompileFailure{std::move(e.message), e.line, e.column});
  }

  // 5. The source file with its suppression comments.
  const SourceFile source = SourceFile::build(text, parsed->second);

  // 6. Facts and rule groups, guarded.
  std::optional<std::vector<Violation>> violations = run_rule_groups(source, module.body, settings, groups);
  if (!violations) return std::vector{make_diagnostic(path, 1, 1, "QX000", std::string(QX000_MESSAGE))};

  // 7. Sort on every field, so equal keys are identical records.
  std::ranges::sort(*violations, [](const Violation& a, const Violation& b) {
    return std::tie(a.line, a.column, a.code, a.message) < std::tie(b.line, b.column, b.code, b.message);
  });

  // 8. Convert.
  std::vector<Diagnostic> diagnostics;
  diagnostics.reserve(violations->size());
  for (Violation& v : *violations) {
    diagnostics.push_back(make_diagnostic(path, v.line, v.column, v.code, std::move(v.message)));
  }
  return diagnostics;
}

CheckResult check_file_rules(std::string_view path, std::string_view raw, const Settings& settings) {
  return check_file_rules_with(path, raw, settings, RULE_GROUPS);
}

}  // namespace qm
