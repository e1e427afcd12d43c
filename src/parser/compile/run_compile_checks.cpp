// The compile-check entry: what CPython refuses after parsing, in its order.

#include <optional>

#include "parser/compile/check_support.hpp"

namespace qm {

namespace {

// The checks in CPython's order. With `keep_table` the table is analysed
// whatever it declares and handed back; otherwise it is dropped before the
// checker's walk.
CompileResult<std::optional<SymbolTable>> compile_checks(NodeList<Stmt*> statements, bool keep_table) {
  GrammarTier tier = current_grammar_tier();
  auto future_line = check_future_imports(statements);
  if (!future_line) return std::unexpected(std::move(future_line.error()));
  bool future_annotations = has_future_annotations(statements);
  std::optional<SymbolTable> kept;
  {
    auto table = build_symbol_table(statements, future_annotations, tier);
    if (!table) return std::unexpected(std::move(table.error()));
    // Every error of the analysis concerns a declared name, and declarations
    // leave directives: without any, the analysis has nothing to refuse.
    bool declares = keep_table;
    for (const ScopeEntry& scope : table->scopes) {
      if (declares || !scope.directives.empty()) {
        declares = true;
        break;
      }
    }
    if (declares) QM_COMPILE_TRY(analyze_symbol_table(*table, tier));
    if (keep_table) kept.emplace(std::move(*table));
  }
  CompileChecker checker(*future_line, tier, future_annotations);
  QM_COMPILE_TRY(checker.visit_module(statements));
  return kept;
}

}  // namespace

CompileResult<void> run_compile_checks(NodeList<Stmt*> statements) {
  auto checked = compile_checks(statements, false);
  if (!checked) return std::unexpected(std::move(checked.error()));
  return {};
}

CompileResult<SymbolTable> run_compile_checks_keeping_table(NodeList<Stmt*> statements) {
  auto checked = compile_checks(statements, true);
  if (!checked) return std::unexpected(std::move(checked.error()));
  return std::move(**checked);
}

}  // namespace qm
