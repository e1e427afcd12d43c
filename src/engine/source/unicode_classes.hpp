#pragma once
// The Unicode character classes of the suppression-comment patterns.

namespace qm {

// The White_Space property: what "\s" matches.
bool is_white_space(char32_t c);

// A word character of Unicode regular expressions (Alphabetic, Mark,
// Decimal_Number, Connector_Punctuation, Join_Control): what decides "\b".
bool is_regex_word_char(char32_t c);

// Unicode simple case folding, as far as it reaches ASCII letters: A-Z fold to
// a-z, U+017F LONG S to s and U+212A KELVIN SIGN to k. Any other character
// folds to something outside ASCII (or to itself) and is returned unchanged, so
// comparing `simple_fold_ascii(c)` with an ASCII letter is exact case-insensitive
// matching of that letter.
char32_t simple_fold_ascii(char32_t c);

// The characters for which Python's str.isspace() holds (29 of them; U+001C to
// U+001F are among them, unlike White_Space).
bool is_python_space(char32_t c) noexcept;

}  // namespace qm
