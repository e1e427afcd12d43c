#pragma once
// The expression visitor of the pyflakes-like group: F541 (f-string without
// placeholders), F601 and F602 (repeated dictionary keys), F632 (identity
// comparison with a literal) and F633 (">>" applied to print); it starts the
// percent-format and str.format checks where they apply.

#include "engine/compat_pyflakes/pyflakes_checker.hpp"

namespace qm {

// Checks one expression alone: the caller's walk visits its children, each
// after it (a format spec is registered before it is visited).
void check_expression_node(PyflakesChecker& checker, const Expr& expr);

// Checks one expression and every expression nested in it, each once.
void check_expression(PyflakesChecker& checker, const Expr& expr);

// Checks every expression of a parameter list: the annotations and defaults.
void check_arguments_pyflakes(PyflakesChecker& checker, const Arguments& arguments);

}  // namespace qm
