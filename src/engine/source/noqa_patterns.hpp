#pragma once
// Matchers of the three suppression-comment patterns. Each pattern's text is kept
// here as the definition that its matcher follows exactly: Unicode text, "(?i)"
// is case-insensitive under simple case folding (so the ASCII letter classes also
// admit U+017F and U+212A), "\s" is the White_Space property, "\b" a Unicode word
// boundary, "^" the start of the searched text; leftmost-first, first match.

#include <cstddef>
#include <optional>
#include <string_view>

namespace qm {

inline constexpr std::string_view NOQA_PATTERN =
    R"((?i)#\s*noqa(?::\s*(?P<codes>[A-Za-z0-9]+(?:[\s,]+[A-Za-z0-9]+)*))?)";
inline constexpr std::string_view FILE_NOQA_PATTERN =
    R"((?i)^#\s*(?:flake8|ruff)\s*:\s*noqa\b(?::\s*(?P<codes>[A-Za-z0-9]+(?:[\s,]+[A-Za-z0-9]+)*))?)";
inline constexpr std::string_view CODES_SPLIT_PATTERN = R"([\s,]+)";

// The first match of a pattern: its byte range in the searched text and its
// codes group, when the group took part.
struct NoqaMatch {
  std::size_t start = 0;
  std::size_t end = 0;
  std::optional<std::string_view> codes;
};

// The first match of NOQA_PATTERN in the text, if any.
std::optional<NoqaMatch> match_noqa(std::string_view text);

// The match of FILE_NOQA_PATTERN at the start of the text, if any.
std::optional<NoqaMatch> match_file_noqa(std::string_view text);

// A character of "[A-Za-z0-9]" under "(?i)".
bool is_code_char(char32_t c);

// A character of CODES_SPLIT_PATTERN's class "[\s,]".
bool is_code_separator(char32_t c);

}  // namespace qm
