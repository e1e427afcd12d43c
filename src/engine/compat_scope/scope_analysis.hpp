#pragma once
// The scope analysis of the compatibility pass: unused imports (F401), shadowed
// and redefined bindings (F402, F811), star imports (F403, F405, F406),
// undefined names (F821, F822), locals read before assignment (F823) and unused
// locals (F841, F842).

#include <string_view>
#include <utility>
#include <vector>

#include "engine/source/forward_reference.hpp"
#include "engine/source/lint_finding.hpp"
#include "engine/source/source_file.hpp"
#include "parser/ast/node.hpp"

namespace qm {

// Analyses the module and appends every finding to `out`. `path` decides
// whether the file is a package's `__init__.py`, whose `__all__` may name the
// package's modules found beside it.
// What the scope analysis gathers from the whole module before its walk: every
// `global` and every `nonlocal` declaration (name, statement) in order, and
// every name read. A visit
// for a SharedWalk (parser/ast/shared_walk.hpp), so that a road can gather it
// in a walk it shares with other passes.
struct ScopePrescan {
  std::vector<std::pair<std::string_view, Loc>> globals;
  std::vector<std::pair<std::string_view, Loc>> nonlocals;
  std::vector<std::string_view> loaded;

  void enter(const Stmt& s);
  void enter(const Expr& e);
};

// The analysis of the module `stmts`, with their prescan (gathered in the walk
// the lint pass shares) and the readings of its string annotations that an
// earlier pass kept.
void run_scope_analysis(std::string_view path, NodeList<Stmt*> stmts, const SourceFile& source,
                        ScopePrescan prescan, ForwardReferences& forward_references, std::vector<LintFinding>& out);

}  // namespace qm
