#pragma once
// Printability data of the string repr and the identifier debug form (Unicode
// 15.0, every grammar tier). Generated data in nonprintable_ranges.cpp
// (tools/gen_nonprintable_ranges.py).

#include <array>
#include <span>
#include <string_view>

namespace qm {

// What Python 3.12 reports as not printable: "FIRST LAST\r\n" lines, upper-case
// hexadecimal, ascending, disjoint.
extern const std::string_view NONPRINTABLE_RANGES_TEXT;

// The Grapheme_Extend property as sorted, disjoint inclusive runs {lo, hi}.
extern const std::span<const std::array<char32_t, 2>> GRAPHEME_EXTEND_RANGES;

}  // namespace qm
