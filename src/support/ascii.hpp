#pragma once
// ASCII character classes shared by the lexer and the literal decoders.

namespace qm {

constexpr bool is_ascii_digit(char32_t c) noexcept { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit (either case), -1 for any other character.
constexpr int hex_digit_value(char32_t c) noexcept {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

}  // namespace qm
