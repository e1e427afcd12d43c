#pragma once
// The full upper-case mapping of Python 3.12's str.upper.

#include <array>
#include <string>
#include <string_view>

namespace qm {

// The upper-case form of one code point: one to three code points, unused
// places 0. A code point that str.upper leaves alone maps to itself.
std::array<char32_t, 3> upper_case_of(char32_t c);

// The upper-case form of a UTF-8 text, every character mapped.
std::string to_upper_case(std::string_view text);

}  // namespace qm
