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
// parse (NUL, syntax error) or of the lexer. When `input` is given it receives
// what was read, for the proofs of the result; when it already holds a reading
// of the same text, that reading is used. When `known` holds a reading of the
// text, that reading is used and `input` is left as it was.
FormatResult normalize_layout(std::string_view text, ParsedText* input = nullptr,
                              const ParsedText* known = nullptr);

}  // namespace qm
