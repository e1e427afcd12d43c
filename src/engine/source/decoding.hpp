#pragma once
// Decoding a file's bytes into source text. A file is accepted only as UTF-8: a
// byte-order mark is dropped, a coding declaration in the first two lines must
// name UTF-8, and the bytes must be valid UTF-8. Nothing is transcoded: the text
// is a view into the caller's bytes.

#include <array>
#include <optional>
#include <string_view>

namespace qm {

// The coding declaration, as a pattern on the raw bytes of one line (ASCII
// classes only). `match_coding_line` below is the matcher of exactly this text.
inline constexpr std::string_view CODING_PATTERN =
    R"((?-u)^[ \t\x0c]*#.*?coding[:=][ \t]*([-\w.]+))";

// The declared names that are accepted, compared with the lower-cased name.
inline constexpr std::array<std::string_view, 5> ACCEPTED_ENCODINGS = {
    "utf8", "utf-8", "utf_8", "utf8-sig", "utf-8-sig"};

// Searches one line (without its terminator) with CODING_PATTERN: gives capture
// group 1, the declared name, or nothing when the line declares no coding.
std::optional<std::string_view> match_coding_line(std::string_view line);

// The text of the file's bytes, or nothing when they are undecodable.
std::optional<std::string_view> decode_source(std::string_view raw);

}  // namespace qm
