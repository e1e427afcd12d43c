/*
 * Runs the statement checks of the pyflakes-like group and hands each visited expression to
 * check_expression_node, leaving the descent to the shared walk. Parameter, return and
 * annotated-assignment annotations go to check_annotation.
 */
#include "engine/compat_pyflakes/pyflakes_checker.hpp"

#include "engine/compat_pyflakes/expression_checks.hpp"
#include "engine/compat_pyflakes/forward_annotations.hpp"
#include "parser/ast/parameters.hpp"

namespace qm {

// Defined here and declared extern in the header; each checker's steps count into it.
WorkCounter PYFLAKES_CHECK_STEPS("pyflakes check steps");

namespace {

constexpr std::string_view F631 = "Assert test is a non-empty tuple, which is always true.";
constexpr std::string_view F634 = "If test is a tuple, which is always true.";
constexpr std::string_view F901 = "raise NotImplemented should be raise NotImplementedError.";

bool is_non_empty_tuple(const Expr& e) {
  const auto* t = e.get_if<ast::Tuple>();
  return t != nullptr && !t->elts.empty();
}

template <class Function>
void check_function_annotations(PyflakesChecker& checker, const Function& f) {
  // Each parameter's annotation is checked first, then the return annotation.
  for_each_parameter(*f.args, [&](const Arg& p) {
    if (p.annotation != nullptr) check_annotation(checker, *p.annotation);
  });
  if (f.returns != nullptr) check_annotation(checker, *f.returns);
}

// The checks of one statement; the walk visits its parts.
void check_statement_node(PyflakesChecker& checker, const Stmt& s) {
  ++checker.steps;
  switch (s.kind) {
    case StmtKind::FunctionDef: check_function_annotations(checker, s.as<ast::FunctionDef>()); break;
    case StmtKind::AsyncFunctionDef: check_function_annotations(checker, s.as<ast::AsyncFunctionDef>()); break;
    case StmtKind::AnnAssign: check_annotation(checker, *s.as<ast::AnnAssign>().annotation); break;
    case StmtKind::If: {
      const Expr& test = *s.as<ast::If>().test;
      // F634 is positioned at the test, while F631 below is positioned at the statement. An empty
      // tuple is not reported by either check.
      if (is_non_empty_tuple(test)) push_finding(checker, "F634", test.loc, std::string(F634));
      break;
    }
    case StmtKind::Assert:
      if (is_non_empty_tuple(*s.as<ast::Assert>().test))
        push_finding(checker, "F631", s.loc, std::string(F631));
      break;
    case StmtKind::Raise:
      // A bare "raise" has no exception expression and is skipped.
      if (const Expr* exc = s.as<ast::Raise>().exc) {
        const auto* call = exc->get_if<ast::Call>();
        // Both "raise NotImplemented" and "raise NotImplemented(...)" match, because a call is
        // judged by its callee.
        const auto* name = (call != nullptr ? call->func : exc)->get_if<ast::Name>();
        if (name != nullptr && name->id.as_str() == "NotImplemented")
          push_finding(checker, "F901", exc->loc, std::string(F901));
      }
      break;
    default: break;
  }
}

}  // namespace

void PyflakesVisit::enter(const Stmt& s) { check_statement_node(checker_, s); }

void PyflakesVisit::enter(const Expr& e) { check_expression_node(checker_, e); }

}  // namespace qm
