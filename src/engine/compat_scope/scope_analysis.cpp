// The scope analysis of one module: set-up from the path, the walk and drain,
// then the end-of-analysis reports in their fixed order.
#include "engine/compat_scope/scope_analysis.hpp"

#include "engine/compat_scope/scope_model.hpp"

namespace qm {

void run_scope_analysis(std::string_view path, NodeList<Stmt*> stmts, const SourceFile& source,
                        ScopePrescan prescan, ForwardReferences& forward_references, std::vector<LintFinding>& out) {
  CompatChecker c(source, forward_references);
  const std::size_t cut = path.find_last_of("/\\");
  const std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
  c.is_init_file = last == "__init__.py";
  if (!last.empty()) c.package_dir = std::string(path.substr(0, path.size() - last.size()));

  run_scope_walk(c, stmts, std::move(prescan));

  const ScopeBindingLists lists = list_scope_bindings(c);
  for (uint64_t scope : c.finished_scopes) {
    report_unused_imports(c, scope, lists);
    report_unused_locals(c, scope, lists);
  }
  report_redefinitions(c);
  // Before the module's unused imports: a name `__all__` lists counts as used.
  report_exports(c);
  report_unused_imports(c, 0, lists);

  out.insert(out.end(), std::make_move_iterator(c.findings.begin()), std::make_move_iterator(c.findings.end()));
}

}  // namespace qm
