/*
 * Validates and decodes UTF-8 and counts its characters. sequence_size is the one rule for a
 * well-formed sequence, shared by strict validation and by the decoder. Validation and counting
 * both pass over eight ASCII bytes at once by testing the top bit of each byte in a 64-bit load.
 */
#include "support/utf8.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "support/internal_failure.hpp"

namespace qm {

namespace {

// Bit 7 of each of eight bytes: a word ANDed with it is zero only when all eight bytes are ASCII.
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;

// memcpy reads the eight bytes at any alignment; every caller first checks that eight bytes
// remain.
std::uint64_t load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Length of the well-formed sequence at `s`, or 0. Table 3-7 of the Unicode
// standard: the second byte's range depends on the lead byte. With surrogates
// passed, ED takes any continuation byte as its second.
std::size_t sequence_size(const unsigned char* s, std::size_t avail, Surrogates surrogates) {
  const unsigned b0 = s[0];
  if (b0 < 0x80) return 1;
  auto cont = [&](std::size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
    return i < avail && s[i] >= lo && s[i] <= hi;
  };
  // C0 and C1 would only start overlong two-byte forms, so leads begin at C2.
  if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    // E0 followed by 80..9F would encode a value below U+0800, an overlong form.
    const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80;
    const unsigned hi = b0 == 0xED && surrogates == Surrogates::Reject ? 0x9F : 0xBF;
    return cont(1, lo, hi) && cont(2) ? 3 : 0;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80;
    // F0 below 90 would be overlong; F4 above 8F would go past U+10FFFF.
    const unsigned hi = b0 == 0xF4 ? 0x8F : 0xBF;
    return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Only whole words are tested this way; a tail shorter than eight bytes goes through
    // sequence_size.
    if (i + 8 <= n && (load8(bytes.data() + i) & HIGH_BITS) == 0) {
      i += 8;
      continue;
    }
    const std::size_t k = sequence_size(s + i, n - i, Surrogates::Reject);
    if (k == 0) return false;
    i += k;
  }
  return true;
}

DecodedChar utf8_char_at(std::string_view text, std::size_t pos, Surrogates surrogates) {
  ensure(pos < text.size(), "a UTF-8 decode inside the text");
  const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  switch (sequence_size(s, text.size() - pos, surrogates)) {
    case 1: return {s[0], 1};
    // For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    case 2: return {char32_t((s[0] & 0x1F) << 6 | (s[1] & 0x3F)), 2};
    case 3: return {char32_t((s[0] & 0x0F) << 12 | (s[1] & 0x3F) << 6 | (s[2] & 0x3F)), 3};
    case 4:
      return {char32_t((s[0] & 0x07) << 18 | (s[1] & 0x3F) << 12 | (s[2] & 0x3F) << 6 | (s[3] & 0x3F)),
              4};
    // Size 0 means a malformed or truncated sequence; taking one byte lets the caller resume at
    // the next.
    default: return {U'\uFFFD', 1};
  }
}

std::size_t count_utf8_chars(std::string_view bytes) noexcept {
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t continuation = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    // Shifting left by one moves each byte's bit 6 to its bit 7, so the mask keeps bit 7 only in
    // bytes whose bit 6 is clear; a byte's bit 7 shifted into the next byte's bit 0 is masked
    // away.
    const std::uint64_t w = load8(p + i);
    if ((w & HIGH_BITS) == 0) continue;  // all ASCII
    // A continuation byte has bit 7 set and bit 6 clear.
    continuation += std::popcount(w & ~(w << 1) & HIGH_BITS);
  }
  for (; i < n; ++i) continuation += (static_cast<unsigned char>(p[i]) & 0xC0) == 0x80;
  return n - continuation;
}

}  // namespace qm
