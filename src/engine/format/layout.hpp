#pragma once
// The layout normaliser: on every line that is not protected, one space on each
// side of an operator the syntax tree confirms, no space before a comma, one
// space after a comma unless a closing bracket follows, and no trailing spaces
// or tabs; a non-empty result ends with a line terminator. Tokens never move to
// another line, indentation and the input's line terminators stay as they are.

#include <string_view>

#include "engine/format/format_result.hpp"
#include "engine/format/format_tokens.hpp"

namespace qm {

// Formatted with the normalised text, or the Refused or Failed outcome of the
// parse (NUL, syntax error) or of the lexer. When `reading` is given the text
// is read into it (what it holds of the same text is used) and it is left
// holding the text's module and tokens. `borrow`: the text outlives the
// reading, which may refer to it instead of copying it.
FormatResult normalize_layout(std::string_view text, ParsedText* reading = nullptr, bool borrow = false);

}  // namespace qm
