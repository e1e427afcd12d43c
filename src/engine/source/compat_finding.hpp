#pragma once
// The records shared by the lint road and its compatibility checks (the F and E
// codes): a finding as every check makes it, and the road's token record
// (SpannedToken, which the parse hands back: lexer/token.hpp).

#include <cstdint>
#include <string>

#include "lexer/token.hpp"

namespace qm {

// A finding of the compatibility checks, positioned as reported: 1-based line
// and 1-based column counted in characters. also_line is 0, or a second line
// whose suppression comments also suppress the finding (the earlier definition
// of an F811, the export entry of an F822 or F405).
struct CompatFinding {
  std::string message;
  std::string code;  // four characters
  uint64_t line = 0;
  uint64_t column = 0;
  uint64_t also_line = 0;

  bool operator==(const CompatFinding&) const = default;
};

}  // namespace qm
