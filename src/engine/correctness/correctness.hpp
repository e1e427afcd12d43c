#pragma once
// The correctness checks QK101 to QK107: heuristics over the syntax tree alone
// (no symbol table, no source text). One walk over a module finds
//   QK101 mutable literal defaults of def, async def and lambda,
//   QK102 repeated literal dictionary keys (literal_keys.hpp),
//   QK103 "is" / "is not" against a non-singleton literal,
//   QK104 bare except clauses,
//   QK105 statements after return, raise, break or continue in the same body,
//   QK106 assertions of a non-empty tuple display,
//   QK107 return, break or continue leaving a finally body.
// Findings are appended in walk order, which carries no meaning: the caller
// converts positions, filters, sorts and drops exact repeats.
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
void check_unreachable(NodeList<Stmt*> body, std::vector<CorrectnessFinding>& findings);

// The checks of one node, its children left to the walk: a visit for a
// SharedWalk (parser/ast/shared_walk.hpp), for walks that share their descent
// with other passes.
class CorrectnessVisit {
 public:
  explicit CorrectnessVisit(std::vector<CorrectnessFinding>& findings);
  void enter(const Stmt& s);
  void enter(const Expr& e);
  void enter(const ExceptHandler& h);
  void enter(const MatchCase& c);

 private:
  std::vector<CorrectnessFinding>& findings_;
  WorkSteps steps_;
};

// Every check over one statement and everything nested in it, nested def and
// class bodies included. The module body itself is examined by
// check_unreachable.
void check_correctness(std::vector<CorrectnessFinding>& findings, const Stmt& stmt);

// Every check over one expression and everything nested in it.
void check_correctness_expression(std::vector<CorrectnessFinding>& findings, const Expr& expr);

// check_unreachable on the module body, then check_correctness on each of its
// statements.
std::vector<CorrectnessFinding> check_module_correctness(NodeList<Stmt*> body);

// QK101 over the defaults of one parameter list.
void check_mutable_defaults(const Arguments& arguments, std::vector<CorrectnessFinding>& findings);

// A dict, set, list or comprehension display other than a generator
// expression, or a tuple display holding one (at any depth).
bool is_mutable_literal(const Expr& expr);

}  // namespace qm
