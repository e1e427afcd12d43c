#pragma once
// The records shared by the lint road and its checks (the F, E and QK1xx
// codes): a finding as every check makes it (the road's token record,
// SpannedToken, which the parse hands back, is in lexer/token.hpp).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/source/source_file.hpp"
#include "lexer/token.hpp"

namespace qm {

// A finding of the lint road's checks, positioned as reported: 1-based line
// and 1-based column counted in characters. also_line is 0, or a second line
// whose suppression comments also suppress the finding (the earlier definition
// of an F811, the export entry of an F822 or F405).
struct LintFinding {
  std::string message;
  std::string code;  // "F401", "E711", "QK101", ...
  uint64_t line = 0;
  uint64_t column = 0;
  uint64_t also_line = 0;

  bool operator==(const LintFinding&) const = default;
};

// A finding at a reported position; also_line 0.
inline LintFinding finding_at(Position at, std::string_view code, std::string message) {
  return LintFinding{std::move(message), std::string(code), at.line, at.column, 0};
}

// A finding at a node's position (1-based line, byte column), converted to a
// reported one by SourceFile::position; also_line 0.
inline LintFinding finding_at(const SourceFile& source, const Loc& loc, std::string_view code,
                              std::string message) {
  return finding_at(source.position(loc.line, loc.col), code, std::move(message));
}

}  // namespace qm
