#pragma once
// The expression checks of the pyflakes-like group: F541 (f-string without
// placeholders), F601 and F602 (repeated dictionary keys), F632 (identity
// comparison with a literal) and F633 (">>" applied to print); it starts the
// percent-format and str.format checks where they apply.

#include "engine/compat_pyflakes/pyflakes_checker.hpp"

namespace qm {

// Checks one expression alone: the caller's walk visits its children, each
// after it (a format spec is registered before it is visited).
void check_expression_node(PyflakesChecker& checker, const Expr& expr);

}  // namespace qm
