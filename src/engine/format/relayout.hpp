#pragma once
// The second phase of long-line wrapping: every over-wide statement that
// touches no protected line, holds no comment, no line break outside brackets
// and no token spanning lines is cut into segments and laid out afresh; the new
// lines replace it when they are narrower.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/format/format_result.hpp"
#include "engine/format/format_tokens.hpp"
#include "engine/format/operator_positions.hpp"
#include "engine/format/segments.hpp"

namespace qm {

// The text with its over-wide statements re-laid out, or the Failed outcome of
// its parse or tokenisation. A type-ignore comment anywhere leaves it as it is.
// `parsed`, when given and read from this same text, saves reading it again.
FormatResult relayout_statements(std::string_view text, std::uint64_t width, bool hug,
                                 const ParsedText* parsed = nullptr);

// The segments of one statement's tokens (its lines give the text of whole
// f-strings and t-strings), or none when the statement must be left alone.
// Wherever the layout may break a line, two tokens are spaced alike whether or
// not they stood on one line: as the layout normaliser spaces them, by the
// confirmed `operators` (none: by the comma rules alone); none inside a
// bracket's edges; one before a word or string that may begin a line. Other
// tokens are spaced as they stood on their line, or, across lines, by their
// kinds.
std::optional<std::vector<Segment>> build_segments(std::span<const FormatToken> logical_line,
                                                   const std::vector<std::string_view>& lines,
                                                   const OperatorPositions* operators = nullptr);

}  // namespace qm
