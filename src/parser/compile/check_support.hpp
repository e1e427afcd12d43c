#pragma once
// Shared by the compile-check sources: the early return on error and the error
// at a node's position.

#include <string>

#include "parser/compile/compile_checks.hpp"

// Returns the error of a CompileResult from the enclosing function.
#define QM_COMPILE_TRY(expr)                                        \
  do {                                                              \
    if (auto qm_try_result_ = (expr); !qm_try_result_) [[unlikely]] \
      return std::unexpected(std::move(qm_try_result_.error()));    \
  } while (0)

namespace qm::compile_detail {

// The error at a node: its line and its 0-based byte column plus 1.
inline std::unexpected<CompileError> error_at(std::string message, const Loc& loc) {
  return std::unexpected(CompileError{std::move(message), loc.line, loc.col + 1});
}

}  // namespace qm::compile_detail
