#pragma once
// The correctness checks QK101 to QK107: heuristics over the syntax tree alone
// (no symbol table; the source file only converts the findings' positions).
// The lint pass runs check_unreachable over the module body and the visit below
// in its walk over the module; together they find
//   QK101 mutable literal defaults of def, async def and lambda,
//   QK102 repeated literal dictionary keys (literal_keys.hpp),
//   QK103 "is" / "is not" against a non-singleton literal,
//   QK104 bare except clauses,
//   QK105 statements after return, raise, break or continue in the same body,
//   QK106 assertions of a non-empty tuple display,
//   QK107 return, break or continue leaving a finally body.
// Findings are appended in walk order, which carries no meaning: the caller
// filters, sorts and drops exact repeats.
//
// The walk recurses once per level of the tree: run it on the analysis
// threads' large stacks.

#include <vector>

#include "engine/correctness/finding.hpp"
#include "engine/correctness/literal_keys.hpp"
#include "parser/ast/node.hpp"
#include "support/work_counter.hpp"

namespace qm {

// QK105 over one statement list (not its nested bodies): a finding at the
// statement right after the list's first terminator, when it has one.
void check_unreachable(NodeList<Stmt*> body, CorrectnessFindings& findings);

// The checks of one node, its children left to the walk: a visit for a
// SharedWalk (parser/ast/shared_walk.hpp), for walks that share their descent
// with other passes.
class CorrectnessVisit {
 public:
  explicit CorrectnessVisit(CorrectnessFindings& findings);
  void enter(const Stmt& s);
  void enter(const Expr& e);
  void enter(const ExceptHandler& h);
  void enter(const MatchCase& c);

 private:
  CorrectnessFindings& findings_;
  WorkSteps steps_;
};

// QK101 over the defaults of one parameter list.
void check_mutable_defaults(const Arguments& arguments, CorrectnessFindings& findings);

// A dict, set, list or comprehension display other than a generator
// expression, or a tuple display holding one (at any depth).
bool is_mutable_literal(const Expr& expr);

}  // namespace qm
