#pragma once
// UTF-8 primitives of the source text: strict validation, decoding one code point,
// and counting the characters of a byte range.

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

// Decodes the code point that starts at byte `pos` (which must be < text.size()).
// Never reads past the text's end; a byte that does not start a well-formed
// sequence decodes as U+FFFD of size 1.
DecodedChar utf8_char_at(std::string_view text, std::size_t pos);

// The number of characters that begin in the bytes: every byte that is not a
// continuation byte (10xxxxxx) starts one. Eight bytes per step.
std::size_t count_utf8_chars(std::string_view bytes);

}  // namespace qm
