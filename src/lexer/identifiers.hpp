#pragma once
// Which characters may stand in an identifier, per grammar tier, and the digit
// tests of number literals.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "data/identifier_tables.hpp"
#include "support/grammar_version.hpp"

namespace qm {

// The identifier tables of a tier.
const IdentifierTables& identifier_tables(GrammarTier tier) noexcept;

// Whether a code point lies in one of the tables' ranges (binary search).
bool in_ranges(std::span<const CodePointRange> table, std::uint32_t cp) noexcept;

struct BadIdentifierChar {
  std::uint32_t index;       // in characters from 0
  std::uint32_t code_point;
};

// The first character of a name (UTF-8) that may not stand where it stands:
// ASCII letters and "_" anywhere, ASCII digits after the first character, other
// ASCII never; from U+0080 the start table at index 0, the continue table after.
std::optional<BadIdentifierChar> check_identifier_chars(std::string_view text,
                                                        const IdentifierTables& tables) noexcept;

// "invalid non-printable character U+XXXX" or "invalid character 'c' (U+XXXX)".
std::string identifier_error_message(std::uint32_t code_point, GrammarTier tier);

bool is_binary_digit(unsigned char c) noexcept;
bool is_octal_digit(unsigned char c) noexcept;
bool is_hex_digit(unsigned char c) noexcept;

}  // namespace qm
