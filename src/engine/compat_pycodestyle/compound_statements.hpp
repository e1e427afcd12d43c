#pragma once
// Token checks of statements sharing a line: a compound-statement header
// followed by code after its colon (E701), a statement followed by another
// after a semicolon (E702), and a statement ending in a semicolon (E703).

#include <span>
#include <string_view>
#include <vector>

#include "engine/source/lint_finding.hpp"
#include "engine/source/source_file.hpp"
#include "parser/ast/node.hpp"

namespace qm {

// Scans the lint road's token list (token texts read from `text` by their byte
// ranges); the statements only tell the soft keywords match and case from
// ordinary names. Appends the findings to `out` in scan order.
void check_compound_statements(NodeList<Stmt*> stmts, std::span<const SpannedToken> tokens,
                               std::string_view text, const SourceFile& source, std::vector<LintFinding>& out);

}  // namespace qm
