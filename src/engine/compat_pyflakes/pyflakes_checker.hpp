#pragma once
// The pyflakes-like group of the compatibility pass: the per-module checker,
// the statement walker with its statement checks (F631, F634, F901), and the
// group's entry. The expression checks (expression_checks.hpp), the format
// checks (percent_format.hpp, str_format.hpp) and the forward-annotation check
// (forward_annotations.hpp) report through the same checker.
//
// The walks recurse once per level of the tree: run them on the analysis
// threads' large stacks.

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/source/compat_finding.hpp"
#include "engine/source/source_file.hpp"
#include "parser/ast/node.hpp"
#include "support/work_counter.hpp"

namespace qm {

// The checks' steps: statements and expressions visited, dictionary keys,
// comparisons, tokens and annotation nodes looked at.
extern WorkCounter PYFLAKES_CHECK_STEPS;

// The context of one module's checks. The tree, the source and the tokens
// outlive it; format_spec_nodes holds the JoinedStr nodes met so far as the
// format specs of f-string replacement fields.
struct PyflakesChecker {
  std::vector<CompatFinding> findings;
  const SourceFile& source;
  std::span<const SpannedToken> tokens;  // empty when the lint road kept none
  std::unordered_set<const Expr*> format_spec_nodes;
  WorkSteps steps{PYFLAKES_CHECK_STEPS};

  PyflakesChecker(const SourceFile& file, std::span<const SpannedToken> kept_tokens)
      : source(file), tokens(kept_tokens) {}
};

// The reported position of a byte offset, as SourceFile::offset_to_position
// gives it.
Position offset_position(PyflakesChecker& checker, uint64_t offset);

// Appends a finding at (1-based line, byte column), converted to a reported
// position by the source; also_line 0.
void push_finding(PyflakesChecker& checker, std::string_view code, uint32_t line, uint32_t byte_column,
                  std::string message);
inline void push_finding(PyflakesChecker& checker, std::string_view code, const Loc& loc, std::string message) {
  push_finding(checker, code, loc.line, loc.col, std::move(message));
}

// Checks one statement and everything nested in it, nested function and class
// bodies included.
// The checks of one statement or expression, its parts left to the walk: a
// visit for a SharedWalk (parser/ast/shared_walk.hpp), for walks that share
// their descent with other passes.
class PyflakesVisit {
 public:
  explicit PyflakesVisit(PyflakesChecker& checker) : checker_(checker) {}
  void enter(const Stmt& s);
  void enter(const Expr& e);

 private:
  PyflakesChecker& checker_;
};

// Checks one statement and everything nested in it.
void check_statements_pyflakes(PyflakesChecker& checker, const Stmt& stmt);

// Passes every expression of a match pattern to check_expression.
void check_pattern_pyflakes(PyflakesChecker& checker, const Pattern& pattern);

// The group over one module: every top-level statement in order, the findings
// appended to `out`.
void run_pyflakes_checks(NodeList<Stmt*> stmts, std::string_view text, const SourceFile& source,
                         std::span<const SpannedToken> tokens, std::vector<CompatFinding>& out);

}  // namespace qm
