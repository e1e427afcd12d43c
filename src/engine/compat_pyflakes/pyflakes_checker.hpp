#pragma once
// The pyflakes-like group of the compatibility pass: the per-module checker,
// the statement checks (F631, F634, F901) and the group's visit, which the lint
// pass runs in the walk it shares with other passes. The expression checks
// (expression_checks.hpp), the format checks (percent_format.hpp,
// str_format.hpp) and the forward-annotation check (forward_annotations.hpp)
// report through the same checker.
//
// The walk recurses once per level of the tree: run it on the analysis
// threads' large stacks.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/source/forward_reference.hpp"
#include "engine/source/lint_finding.hpp"
#include "engine/source/source_file.hpp"
#include "parser/ast/node.hpp"
#include "support/work_counter.hpp"

namespace qm {

// The checks' steps: statements and expressions visited, dictionary keys,
// comparisons, tokens and annotation nodes looked at.
extern WorkCounter PYFLAKES_CHECK_STEPS;

// The context of one module's checks. The tree, the source, the tokens and the
// readings of string annotations outlive it; format_spec_nodes holds the
// JoinedStr nodes met so far as the format specs of f-string replacement
// fields.
struct PyflakesChecker {
  std::vector<LintFinding> findings;
  const SourceFile& source;
  std::span<const SpannedToken> tokens;  // empty when the lint road kept none
  ForwardReferences& forward_references;  // the string annotations read, kept for a later pass
  std::unordered_set<const Expr*> format_spec_nodes;
  WorkSteps steps{PYFLAKES_CHECK_STEPS};

  PyflakesChecker(const SourceFile& file, std::span<const SpannedToken> kept_tokens,
                  ForwardReferences& readings)
      : source(file), tokens(kept_tokens), forward_references(readings) {}
};

// Appends a finding at a node's position (finding_at).
inline void push_finding(PyflakesChecker& checker, std::string_view code, const Loc& loc, std::string message) {
  checker.findings.push_back(finding_at(checker.source, loc, code, std::move(message)));
}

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

}  // namespace qm
