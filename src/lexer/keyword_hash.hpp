#pragma once
// The texts of operator and keyword codes, keyword lookup by a perfect hash and
// operator lookup by table, inline for the lexer's loops (token.cpp gives the
// out-of-line entries).

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "lexer/token.hpp"

namespace qm {

namespace keyword_hash {

// Keywords by a perfect hash: a text of at most eight bytes, read as a
// little-endian word padded with zero bytes, multiplied by kKeywordMultiplier;
// the top bits index a table in which no two keywords share a slot. One
// multiplication and one comparison decide any name.
constexpr unsigned kKeywordSlotBits = 7;
static_assert(std::endian::native == std::endian::little);

constexpr std::uint64_t word_of(std::string_view text) noexcept {
  std::uint64_t w = 0;
  for (std::size_t i = 0; i < text.size(); ++i) w |= std::uint64_t(static_cast<unsigned char>(text[i])) << (8 * i);
  return w;
}

constexpr unsigned keyword_slot(std::uint64_t word, std::uint64_t multiplier) noexcept {
  return static_cast<unsigned>((word * multiplier) >> (64 - kKeywordSlotBits));
}

constexpr std::uint8_t kFirstKeyword = code_of(KeywordCode::False);
constexpr std::uint8_t kLastKeyword = code_of(KeywordCode::Underscore);

inline constexpr std::string_view CODE_TEXTS[] = {
    "",      "(",        ")",      "[",      "]",      "{",     "}",     ":",       ",",
    ";",     "+",        "-",      "*",      "/",      "|",     "&",     "<",       ">",
    "=",     ".",        "%",      "==",     "!=",     "<=",    ">=",    "~",       "^",
    "<<",    ">>",       "**",     "+=",     "-=",     "*=",    "/=",    "%=",      "&=",
    "|=",    "^=",       "<<=",    ">>=",    "**=",    "//",    "//=",   "@",       "@=",
    "->",    "...",      ":=",     "!",      "<>",     "False", "None",  "True",    "and",
    "as",    "assert",   "async",  "await",  "break",  "class", "continue", "def",  "del",
    "elif",  "else",     "except", "finally", "for",   "from",  "global", "if",     "import",
    "in",    "is",       "lambda", "nonlocal", "not",  "or",    "pass",  "raise",   "return",
    "try",   "while",    "with",   "yield",  "match",  "case",  "type",  "_"};
static_assert(std::size(CODE_TEXTS) == 89);

constexpr std::string_view code_text_of(std::uint8_t code) noexcept {
  return code < std::size(CODE_TEXTS) ? CODE_TEXTS[code] : std::string_view{};
}

// The first odd multiplier (in a fixed pseudo-random sequence) under which the
// keywords fall in distinct slots.
inline constexpr std::uint64_t kKeywordMultiplier = [] {
  std::uint64_t m = 0x9E3779B97F4A7C15ull;
  for (;;) {
    bool used[1u << kKeywordSlotBits] = {};
    bool clash = false;
    for (unsigned c = kFirstKeyword; c <= kLastKeyword && !clash; ++c) {
      const unsigned slot = keyword_slot(word_of(code_text_of(static_cast<std::uint8_t>(c))), m);
      clash = used[slot];
      used[slot] = true;
    }
    if (!clash) return m;
    m = m * 6364136223846793005ull + 1442695040888963407ull;
    m |= 1;
  }
}();

struct KeywordSlot {
  std::uint64_t word = 0;
  std::uint8_t code = 0;
};

// (Hidden visibility, as the lexer's byte tables: read without the global
// offset table.)
inline constexpr auto kKeywordSlots [[gnu::visibility("hidden")]] = [] {
  std::array<KeywordSlot, 1u << kKeywordSlotBits> slots{};
  for (unsigned c = kFirstKeyword; c <= kLastKeyword; ++c) {
    const std::uint64_t w = word_of(code_text_of(static_cast<std::uint8_t>(c)));
    slots[keyword_slot(w, kKeywordMultiplier)] = {w, static_cast<std::uint8_t>(c)};
  }
  return slots;
}();

// Operator codes of one-character operators, and of two-character operators
// "X=" by their first character X; 0 elsewhere.
inline constexpr auto kSingleOperators [[gnu::visibility("hidden")]] = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned c = 1; c < kFirstKeyword; ++c) {
    const std::string_view t = CODE_TEXTS[c];
    if (t.size() == 1) table[static_cast<unsigned char>(t[0])] = static_cast<std::uint8_t>(c);
  }
  return table;
}();
inline constexpr auto kEqualOperators [[gnu::visibility("hidden")]] = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned c = 1; c < kFirstKeyword; ++c) {
    const std::string_view t = CODE_TEXTS[c];
    if (t.size() == 2 && t[1] == '=') table[static_cast<unsigned char>(t[0])] = static_cast<std::uint8_t>(c);
  }
  return table;
}();

// For each first byte, the lengths of the keywords that start with it, one
// bit each (bit n: n bytes).
inline constexpr auto kKeywordLengths [[gnu::visibility("hidden")]] = [] {
  std::array<std::uint16_t, 256> table{};
  for (unsigned c = kFirstKeyword; c <= kLastKeyword; ++c) {
    const std::string_view t = CODE_TEXTS[c];
    table[static_cast<unsigned char>(t[0])] |= static_cast<std::uint16_t>(1u << t.size());
  }
  return table;
}();

}  // namespace keyword_hash

// False when no keyword starts with `first` and has `length` bytes (at most 8):
// a cheap test before the lookup.
inline bool might_be_keyword(unsigned char first, std::size_t length) noexcept {
  return (keyword_hash::kKeywordLengths[first] >> length) & 1u;
}

// The code of the one-character operator c (0 for none).
inline std::uint8_t single_operator_code(char c) noexcept {
  return keyword_hash::kSingleOperators[static_cast<unsigned char>(c)];
}
// The code of the operator c followed by "=" (0 for none).
inline std::uint8_t equal_operator_code(char c) noexcept {
  return keyword_hash::kEqualOperators[static_cast<unsigned char>(c)];
}

// The keyword code of a text given as its padded word (see word_of).
inline std::uint8_t keyword_code_of_word(std::uint64_t w) noexcept {
  using namespace keyword_hash;
  const KeywordSlot& slot = kKeywordSlots[keyword_slot(w, kKeywordMultiplier)];
  return slot.word == w ? slot.code : 0;
}

// keyword_code, inline.
inline std::uint8_t keyword_code_inline(std::string_view t) noexcept {
  if (t.empty() || t.size() > 8) return 0;
  std::uint64_t w = 0;
  std::memcpy(&w, t.data(), t.size());  // little-endian: the bytes in order, zero-padded
  return keyword_code_of_word(w);
}

// keyword_code of the text t, which lies in a buffer that holds at least eight
// bytes from t's start: one unaligned load, masked to t's length.
inline std::uint8_t keyword_code_in_buffer(std::string_view t) noexcept {
  if (t.empty() || t.size() > 8) return 0;
  std::uint64_t w;
  std::memcpy(&w, t.data(), 8);
  w &= ~std::uint64_t(0) >> (64 - 8 * t.size());
  return keyword_code_of_word(w);
}

using keyword_hash::CODE_TEXTS;

}  // namespace qm
