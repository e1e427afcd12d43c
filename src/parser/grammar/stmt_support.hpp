#pragma once
// Shared by the statement rules' implementation files.

#include "parser/grammar/parser.hpp"

// Evaluates a PResult expression; on an error returns it from the enclosing
// rule, otherwise binds the value to `var`.
#define QM_STMT_TRY(var, expr)                                                \
  auto var##_result = (expr);                                                 \
  if (!var##_result) return std::unexpected(std::move(var##_result.error())); \
  auto var = std::move(*var##_result)

// The same for a PResult<void>.
#define QM_STMT_CHECK(expr)                                                       \
  do {                                                                            \
    auto check_result_ = (expr);                                                  \
    if (!check_result_) return std::unexpected(std::move(check_result_.error())); \
  } while (false)

namespace qm::stmt {
using OC = OperatorCode;
using KC = KeywordCode;
}  // namespace qm::stmt
