#pragma once
// The text of a str constant as the checks read it.

#include <optional>
#include <string>

#include "parser/ast/node.hpp"

namespace qm {

// The UTF-8 text of a Str constant (lone surrogates written as U+FFFD), nothing
// for any other expression. Line ends are kept as they are.
std::optional<std::string> docstring_text(const Expr& e);

}  // namespace qm
