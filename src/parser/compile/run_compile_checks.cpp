// The compile-check entry: what CPython refuses after parsing, in its order.

#include "parser/compile/check_support.hpp"

namespace qm {

CompileResult<void> run_compile_checks(NodeList<Stmt*> statements) {
  GrammarTier tier = current_grammar_tier();
  auto future_line = check_future_imports(statements);
  if (!future_line) return std::unexpected(std::move(future_line.error()));
  bool future_annotations = has_future_annotations(statements);
  {
    auto table = build_symbol_table(statements, future_annotations, tier);
    if (!table) return std::unexpected(std::move(table.error()));
    // Every error of the analysis concerns a declared name, and declarations
    // leave directives: without any, the analysis has nothing to refuse.
    bool declares = false;
    for (const ScopeEntry& scope : table->scopes) {
      if (!scope.directives.empty()) {
        declares = true;
        break;
      }
    }
    if (declares) QM_COMPILE_TRY(analyze_symbol_table(*table, tier));
  }
  CompileChecker checker(*future_line, tier, future_annotations);
  return checker.visit_module(statements);
}

}  // namespace qm
