/*
 * Upper-cases text one code point at a time. ASCII is mapped by arithmetic; any other code point
 * is found by binary search in UPPER_CASE_TABLE, which must stay sorted by code_point, and may
 * expand to up to three code points.
 */
#include "engine/rules/upper_case.hpp"

#include <algorithm>

#include "data/upper_case_table.hpp"
#include "parser/literals/unicode.hpp"
#include "support/utf8.hpp"

namespace qm {

std::array<char32_t, 3> upper_case_of(char32_t c) {
  if (c < 0x80) return {c >= 'a' && c <= 'z' ? c - 32 : c, 0, 0};
  auto it = std::ranges::lower_bound(UPPER_CASE_TABLE, c, {}, &UpperCaseEntry::code_point);
  // A code point with no table entry maps to itself.
  if (it != UPPER_CASE_TABLE.end() && it->code_point == c) return it->upper;
  return {c, 0, 0};
}

std::string to_upper_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const DecodedChar d = utf8_char_at(text, i);
    for (char32_t u : upper_case_of(d.cp)) {
      // Zero places are unused and are dropped, so a one-point mapping appends a single character.
      if (u != 0) append_utf8(out, u);
    }
    i += d.size;
  }
  return out;
}

}  // namespace qm
