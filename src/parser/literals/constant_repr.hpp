#pragma once
// Python's repr of constants, character for character: str, bytes, int, float
// and imaginary parts, as the tree dump and the mapping-pattern key checks need.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "parser/ast/constant_value.hpp"

namespace qm {

// Appends the repr of the constant: None, True, False, Ellipsis, the str and
// bytes reprs, the integer's digits, the float repr, the imaginary part and "j".
void dump_constant(std::string& out, const ConstantValue& value);

// Appends the repr of a str given as code points (lone surrogates allowed).
void python_str_repr(std::string& out, std::u32string_view code_points);

// Appends the repr of a bytes value.
void python_bytes_repr(std::string& out, std::string_view bytes);

// The repr of a double: with float_form set that of a float ("1.0"), else that
// of the imaginary part of a complex number without its "j" ("1").
std::string python_float_repr(double value, bool float_form);

// The code points Python 3.12 reports as not printable, as ascending disjoint
// inclusive ranges {first, last}; parsed once, on first use, from
// NONPRINTABLE_RANGES_TEXT.
const std::vector<std::array<char32_t, 2>>& nonprintable_ranges();

// Whether the code point is printable in Python 3.12's sense.
bool is_printable(char32_t cp);

}  // namespace qm
