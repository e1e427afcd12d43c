#pragma once
// Decoding a file's bytes into source text. A file is accepted only as UTF-8: a
// leading byte-order mark is dropped, a coding declaration in the first two
// lines must name UTF-8, and the bytes must be valid UTF-8. Nothing is
// transcoded: the text is a view into the caller's bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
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

// The text of the file's bytes, or nothing when they are undecodable. Only the
// first byte-order mark is dropped: a second one is the character U+FEFF of the
// text, which the interpreters refuse.
std::optional<std::string_view> decode_source(std::string_view raw);

// A coding declaration that decode_source accepts but the interpreters refuse.
struct CodingProblem {
  std::string message;
  uint32_t line = 0;  // the declaration's line
};

// The interpreters read the declaration of line 1, or of line 2 when line 1 is
// blank or a comment. After a byte-order mark they accept only names that they
// normalise to "utf-8" ("utf-8", "utf_8" and "utf-8-sig" in any letter case):
// "utf8" and "utf8-sig" there give "encoding problem: {name} with BOM". Without
// a mark, "utf8-sig" names no codec: "unknown encoding: {name}". Nothing for
// every other file. `raw` is bytes that decode_source has accepted already
// (they are not tested again).
std::optional<CodingProblem> find_coding_problem(std::string_view raw);

}  // namespace qm
