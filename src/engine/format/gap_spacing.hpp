#pragma once
// The layout normaliser's spacing rules for the gap between two tokens that
// stand on one line: one space at an operator the syntax tree confirms, none
// before a comma, one after a comma unless a closing bracket follows. The
// statement re-layout joins tokens by the same rules, so that the normaliser
// finds nothing to change in the lines it writes.

#include <optional>
#include <string_view>

#include "engine/format/format_tokens.hpp"

namespace qm {

// True for one space, false for none, or none when no rule applies.
// `operators` answers contains(TokenStart) for the confirmed operators.
template <class Operators>
std::optional<bool> gap_replacement(const FormatToken& cur, const FormatToken& next, Operators& operators) {
  if (operators.contains(TokenStart{cur.start_line, cur.start_col}) ||
      operators.contains(TokenStart{next.start_line, next.start_col})) {
    return true;
  }
  if (next.text == ",") return false;
  if (cur.text == ",") return !(next.text == ")" || next.text == "]" || next.text == "}");
  return std::nullopt;
}

}  // namespace qm
