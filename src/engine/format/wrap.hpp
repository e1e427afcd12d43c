#pragma once
// Long-line wrapping. Phase 1 repeats whole-text passes until one changes
// nothing (at most 200): an over-wide line holding a whole one-line statement
// is split at one bracket pair or, as a from-import, parenthesised; an
// over-wide line that begins inside brackets is re-packed at its commas. Phase
// 2 re-lays out every statement that is still over-wide. Comments, strings and
// protected lines are never edited, and only line breaks and the white space at
// them move. A type-ignore comment anywhere disables wrapping.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/format/format_result.hpp"
#include "engine/format/format_tokens.hpp"

namespace qm {

inline constexpr const char* LINE_LENGTH_MESSAGE = "Line length must be a whole number from 40 to 200";
inline constexpr const char* PASS_LIMIT_MESSAGE = "Bracket wrapping exceeded its 200-pass resource limit";
inline constexpr std::uint32_t WRAP_PASS_LIMIT = 200;

// `reading`, when given, is what each pass reads into (what it holds of the
// same text is used), and is left holding the reading of the text that the
// last phase-1 pass left unchanged.
FormatResult wrap_long_lines(std::string text, std::uint64_t width, bool hug, ParsedText* reading = nullptr);

}  // namespace qm
