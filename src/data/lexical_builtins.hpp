#pragma once
// The names of the interpreter's builtins module that the binding analysis and
// the compatibility checks resolve a read to (157 names, "ArithmeticError"
// first, "zip" last), as an embedded text of LF-ended lines.

#include <string_view>

namespace qm {

extern const std::string_view LEXICAL_BUILTINS_TEXT;

}  // namespace qm
