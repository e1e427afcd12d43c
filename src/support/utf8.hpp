#pragma once
// UTF-8 primitives shared by the lexer, the literal decoders and the source
// handling: strict validation, decoding one code point at an offset, and
// counting the characters of a byte range.

#include <cstddef>
#include <string_view>

namespace qm {

// True when the bytes are well-formed UTF-8 in the strict standard sense: no
// overlong forms, no surrogates, nothing above U+10FFFF, no truncated sequence.
bool is_valid_utf8(std::string_view bytes);

struct DecodedChar {
  char32_t cp;
  std::size_t size;  // bytes taken, at least 1
};

// Whether the three-byte forms of U+D800..U+DFFF decode. Source text never holds
// them (it is strictly valid), but the text of a string constant may: an escape
// like "\ud800" is kept in UTF-8 form the way Python's "surrogatepass" writes it.
enum class Surrogates : bool { Reject, Pass };

// Decodes the code point that starts at byte `pos` (an internal failure unless
// pos < text.size()). Never reads past the text's end; a byte that does not
// start a well-formed sequence decodes as U+FFFD of size 1.
DecodedChar utf8_char_at(std::string_view text, std::size_t pos,
                         Surrogates surrogates = Surrogates::Reject);

// The number of characters that begin in the bytes: every byte that is not a
// continuation byte (10xxxxxx) starts one. Eight bytes per step, with runs of
// ASCII skipped whole; this is the lexer's column count, so it stays cheap.
std::size_t count_utf8_chars(std::string_view bytes) noexcept;

}  // namespace qm
