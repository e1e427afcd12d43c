#pragma once
// The record of a correctness finding (the QK1xx codes).

#include <string>
#include <string_view>

#include "lexer/token.hpp"

namespace qm {

struct CorrectnessFinding {
  std::string_view code;  // "QK101" ... "QK107"; a static text
  Loc loc;                // the anchoring node's position; col is a byte column
  std::string message;
};

}  // namespace qm
