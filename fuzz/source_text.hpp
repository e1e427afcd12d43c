#pragma once
// The text a fuzz input stands for. The front end is given decoded text only
// (the bytes of a file are decoded, and refused when they are not UTF-8, before
// anything is tokenized), so inputs that are not valid UTF-8 are rejected
// rather than reported. The first byte chooses the grammar tier: 0, 1 or 2
// modulo 3 for Python 3.12, 3.13 or 3.14 (seeds start with '0', '1' or '2').

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "support/grammar_version.hpp"

namespace qm_fuzz {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
inline bool valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    unsigned c = *p;
    if (c < 0x80) { ++p; continue; }
    std::size_t n;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 1;
    else if (c >= 0xE0 && c <= 0xEF) { n = 2; if (c == 0xE0) lo = 0xA0; if (c == 0xED) hi = 0x9F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 3; if (c == 0xF0) lo = 0x90; if (c == 0xF4) hi = 0x8F; }
    else return false;
    if (static_cast<std::size_t>(end - p) <= n) return false;
    if (p[1] < lo || p[1] > hi) return false;
    for (std::size_t i = 2; i <= n; ++i)
      if ((p[i] & 0xC0) != 0x80) return false;
    p += n + 1;
  }
  return true;
}

// Sets the tier from the first byte and returns the source text, or nothing
// for an input the front end is never given.
inline std::optional<std::string_view> source_of(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return std::nullopt;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!valid_utf8(text)) return std::nullopt;
  qm::GRAMMAR_MINOR_VERSION.store(12 + data[0] % 3, std::memory_order_relaxed);
  return text;
}

}  // namespace qm_fuzz
