#pragma once
// Module-level imports after the module's import prelude (E402). The prelude
// is the stretch at the top of a module where, besides imports, only a
// docstring, conditional, with, match and try blocks, environment-preparing
// calls (os.environ, sys.path, ...) and dunder assignments stand.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/source/lint_finding.hpp"
#include "engine/source/source_file.hpp"
#include "parser/ast/node.hpp"

namespace qm {

// Bound name -> dotted module path, from the module's top-level imports.
using ImportAliases = std::unordered_map<std::string, std::string>;

// The dotted path that a name or a chain of attributes on a name stands for,
// through the imports: with `a` imported as x.y, `a.b.c` gives "x.y.b.c". Empty
// when the innermost expression is not a name or the name is not imported.
std::string prelude_dotted_name(const Expr& expr, const ImportAliases& aliases);

// Reports each top-level import that follows a statement ending the prelude.
void check_import_prelude(NodeList<Stmt*> stmts, const SourceFile& source, std::vector<LintFinding>& out);

}  // namespace qm
