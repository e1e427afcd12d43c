#pragma once
// F722: every string constant of an annotation is a forward annotation, whose
// text must parse as exactly one expression. The readings are kept in the
// checker's ForwardReferences for the scope analysis, which reads the same
// string annotations later.

#include "engine/compat_pyflakes/pyflakes_checker.hpp"

namespace qm {

// Checks the string constants of one annotation expression (not those inside a
// Literal[...], nor the metadata of an Annotated[...]). Walks with an explicit
// stack.
void check_annotation(PyflakesChecker& checker, const Expr& annotation);

}  // namespace qm
