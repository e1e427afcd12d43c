#pragma once
// The character names of "\N{...}" escapes: "NAME;HEX\r\n" lines sorted by name,
// HEX the code point in upper-case hexadecimal. Generated data in
// unicode_names.cpp (tools/gen_unicode_names.py).

#include <string_view>

namespace qm {

// Unicode 15.0: every individually named character and every name alias.
extern const std::string_view UNICODE_NAMES_BASE;
// Added by Unicode 15.1 (grammar tiers 1 and 2).
extern const std::string_view UNICODE_NAMES_313;
// Added by Unicode 16.0 (grammar tier 2).
extern const std::string_view UNICODE_NAMES_314;

}  // namespace qm
