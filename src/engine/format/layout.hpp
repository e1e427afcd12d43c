#pragma once
// The layout normaliser: on every line that is not protected, one space on each
// side of an operator the syntax tree confirms, no space before a comma, one
// space after a comma unless a closing bracket follows, and no trailing spaces
// or tabs; a non-empty result ends with a line terminator. Tokens never move to
// another line, indentation and the input's line terminators stay as they are.

#include <optional>
#include <string>
#include <string_view>

#include "engine/format/format_result.hpp"
#include "engine/format/format_tokens.hpp"

namespace qm {

// What the normaliser read of its input, kept for the proofs of the result:
// the text with its line ends normalised, its module and its tokens (whose
// lines borrow from `text`, so the record stays where it was made).
struct LayoutInput {
  std::string text;
  std::optional<Module> module;
  std::optional<FormatTokens> tokens;
};

// Formatted with the normalised text, or the Refused or Failed outcome of the
// parse (NUL, syntax error) or of the lexer. When `input` is given it receives
// what was read.
FormatResult normalize_layout(std::string_view text, LayoutInput* input = nullptr);

}  // namespace qm
