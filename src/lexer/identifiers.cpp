// Identifier characters by tier.

#include "lexer/identifiers.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace qm {

const IdentifierTables& identifier_tables(GrammarTier tier) noexcept {
  // A tier past the end of the tables falls back to the last one.
  return IDENTIFIER_TABLES[static_cast<std::size_t>(tier) < IDENTIFIER_TABLES.size()
                               ? static_cast<std::size_t>(tier)
                               : IDENTIFIER_TABLES.size() - 1];
}

bool in_ranges(std::span<const CodePointRange> table, std::uint32_t cp) noexcept {
  // The last range whose first code point is not greater than cp.
  auto it = std::upper_bound(table.begin(), table.end(), cp,
                             [](std::uint32_t v, const CodePointRange& r) { return v < r.first; });
  if (it == table.begin()) return false;
  return cp <= std::prev(it)->last;
}

namespace {

// Decodes the UTF-8 character at p (n bytes left); a malformed sequence gives
// its first byte as the code point and a length of 1.
std::uint32_t decode(const unsigned char* p, std::size_t n, unsigned& len) noexcept {
  const unsigned char c = p[0];
  // need 0 marks a continuation byte or a lead byte of 0xF8 and above, and 1 is ASCII; both, and a
  // sequence cut short by the text's end, yield the byte itself.
  unsigned need = c < 0x80 ? 1 : c < 0xC0 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : 0;
  if (need <= 1 || need > n) {
    len = 1;
    return c;
  }
  // 0x7F >> need keeps the lead byte's payload bits: 5 for two bytes, 4 for three and 3 for four.
  std::uint32_t cp = c & (0x7F >> need);
  for (unsigned i = 1; i < need; ++i) {
    if ((p[i] & 0xC0) != 0x80) {
      len = 1;
      return c;
    }
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  len = need;
  return cp;
}

}  // namespace

std::optional<BadIdentifierChar> check_identifier_chars(std::string_view text,
                                                        const IdentifierTables& tables) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = 0;
  std::uint32_t index = 0;
  while (i < text.size()) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      // c | 0x20 lower-cases ASCII letters, so one range test covers both cases.
      const bool letter = ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_';
      const bool digit = c >= '0' && c <= '9';
      // index counts characters, not bytes, so a digit is rejected only as the first character.
      if (!letter && !(digit && index > 0)) return BadIdentifierChar{index, c};
      ++i;
    } else {
      unsigned len;
      const std::uint32_t cp = decode(p + i, text.size() - i, len);
      // Non-ASCII goes to the start table at index 0 and the continue table after it; a malformed
      // byte is checked as its own value.
      if (!in_ranges(index == 0 ? tables.start : tables.cont, cp)) {
        return BadIdentifierChar{index, cp};
      }
      i += len;
    }
    ++index;
  }
  return std::nullopt;
}

std::string identifier_error_message(std::uint32_t code_point, GrammarTier tier) {
  // Non-printable characters are reported by number only; the others also show the character
  // encoded as UTF-8.
  if (in_ranges(identifier_tables(tier).nonprintable, code_point)) {
    return fmt::format("invalid non-printable character U+{:04X}", code_point);
  }
  std::string ch;
  if (code_point < 0x80) {
    ch.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    ch.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    ch.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    ch.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    ch.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    ch.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    ch.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    ch.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    ch.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    ch.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
  return fmt::format("invalid character '{}' (U+{:04X})", ch, code_point);
}

}  // namespace qm
