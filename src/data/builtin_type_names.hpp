#pragma once
// The names of the builtins module that stand for types when compared with "=="
// or "!=": the exception classes and the built-in classes (96 names,
// "ArithmeticError" first, "zip" last), as an embedded text of CR LF-ended lines.

#include <string_view>

namespace qm {

extern const std::string_view BUILTIN_TYPE_NAMES_TEXT;

}  // namespace qm
