#pragma once
// Character names of "\N{...}" escapes (computed CJK and Hangul names, and the
// name tables by grammar tier), and the small UTF-8 helpers of the literal
// decoders.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/grammar_version.hpp"

namespace qm {

// The code point named by a character name, as written in a "\N{...}" escape,
// at the tier, if any. The CJK unified ideographs and Hangul syllables are named
// by arithmetic, and only in upper case, as CPython reads them ("cjk unified
// ideograph-4e00" and "CJK UNIFIED IDEOGRAPH-4e00" name nothing); every other
// name comes from the tables, in any ASCII case: Unicode 15.0 (with all name
// aliases) at every tier, the names added in 15.1 from tier 1, those of 16.0 at
// tier 2.
std::optional<char32_t> lookup_unicode_name(std::string_view name, GrammarTier tier);

// Appends the UTF-8 form of a code point (surrogates are encoded as such, the
// way Python's "surrogatepass" does; values above U+10FFFF as U+FFFD).
void append_utf8(std::string& out, char32_t cp);

// The UTF-8 form of code points, by append_utf8.
std::string code_points_to_utf8(std::u32string_view code_points);

// The code points of a UTF-8 text; ASCII bytes are widened directly. The
// three-byte forms of surrogates decode to the surrogates, so this reads back
// what code_points_to_utf8 writes: the code points of a Str constant.
std::u32string utf8_to_code_points(std::string_view text);

// Whether the code point has the Unicode property Grapheme_Extend (Unicode 15.0).
bool is_grapheme_extend(char32_t cp);

}  // namespace qm
