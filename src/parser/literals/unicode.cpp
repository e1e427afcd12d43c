#include "parser/literals/unicode.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "data/nonprintable_ranges.hpp"
#include "data/unicode_names.hpp"
#include "support/utf8.hpp"

namespace qm {

namespace {

// The CJK unified ideograph blocks, inclusive, and the lowest tier that names them.
struct CjkRange {
  char32_t first;
  char32_t last;
  GrammarTier since;
};
constexpr std::array<CjkRange, 10> CJK_RANGES{{
    {0x3400, 0x4DBF, GrammarTier::Py312},    // Extension A
    {0x4E00, 0x9FFF, GrammarTier::Py312},    // unified ideographs
    {0x20000, 0x2A6DF, GrammarTier::Py312},  // Extension B
    {0x2A700, 0x2B739, GrammarTier::Py312},  // Extension C
    {0x2B740, 0x2B81D, GrammarTier::Py312},  // Extension D
    {0x2B820, 0x2CEA1, GrammarTier::Py312},  // Extension E
    {0x2CEB0, 0x2EBE0, GrammarTier::Py312},  // Extension F
    {0x2EBF0, 0x2EE5D, GrammarTier::Py313},  // Extension I (Unicode 15.1)
    {0x30000, 0x3134A, GrammarTier::Py312},  // Extension G
    {0x31350, 0x323AF, GrammarTier::Py312},  // Extension H
}};

// Jamo_Short_Name values, in the standard's order.
constexpr std::array<std::string_view, 19> JAMO_LEADING{
    "G", "GG", "N", "D", "DD", "R", "M", "B", "BB", "S", "SS", "", "J", "JJ", "C", "K", "T", "P", "H"};
constexpr std::array<std::string_view, 21> JAMO_VOWEL{
    "A", "AE", "YA", "YAE", "EO", "E", "YEO", "YE", "O", "WA", "WAE",
    "OE", "YO", "U", "WEO", "WE", "WI", "YU", "EU", "YI", "I"};
constexpr std::array<std::string_view, 28> JAMO_TRAILING{
    "", "G", "GG", "GS", "N", "NJ", "NH", "D", "L", "LG", "LM", "LB", "LS", "LT",
    "LP", "LH", "M", "B", "BS", "S", "SS", "NG", "J", "C", "K", "T", "P", "H"};

constexpr std::string_view CJK_PREFIX = "CJK UNIFIED IDEOGRAPH-";
constexpr std::string_view HANGUL_PREFIX = "HANGUL SYLLABLE ";

bool is_upper_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

std::optional<char32_t> cjk_code_point(std::string_view digits, GrammarTier tier) {
  if (digits.size() != 4 && digits.size() != 5) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), is_upper_hex)) return std::nullopt;
  std::uint32_t value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  for (const CjkRange& r : CJK_RANGES)
    if (value >= r.first && value <= r.last && tier >= r.since) return value;
  return std::nullopt;
}

// Index of the longest name of the list that begins text (the earlier one on
// equal length), and its length; -1 when none does.
template <std::size_t N>
int longest_jamo(const std::array<std::string_view, N>& names, std::string_view text, std::size_t& length) {
  int best = -1;
  length = 0;
  for (std::size_t k = 0; k < N; ++k) {
    const std::string_view name = names[k];
    if (text.starts_with(name) && (best < 0 || name.size() > length)) {
      best = static_cast<int>(k);
      length = name.size();
    }
  }
  return best;
}

std::optional<char32_t> hangul_code_point(std::string_view rest) {
  std::size_t l_len = 0, v_len = 0, t_len = 0;
  int l = longest_jamo(JAMO_LEADING, rest, l_len);
  int v = longest_jamo(JAMO_VOWEL, rest.substr(l_len), v_len);
  if (v < 0) return std::nullopt;
  int t = longest_jamo(JAMO_TRAILING, rest.substr(l_len + v_len), t_len);
  if (l_len + v_len + t_len != rest.size()) return std::nullopt;
  return static_cast<char32_t>(0xAC00 + (l * 21 + v) * 28 + t);
}

// The code point of `name` in a name table: lines "NAME;HEX" ending in CR LF,
// sorted by name in byte order (as the generator writes them, and the data
// tests check), searched in place, so that no map is built before the first
// lookup.
std::optional<char32_t> find(std::string_view table, std::string_view name) {
  // [lo, hi) holds whole lines; lo is a line start.
  std::size_t lo = 0;
  std::size_t hi = table.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const std::size_t before = mid == lo ? std::string_view::npos : table.rfind('\n', mid - 1);
    const std::size_t start = before == std::string_view::npos || before < lo ? lo : before + 1;
    std::size_t eol = table.find('\n', start);
    if (eol == std::string_view::npos) eol = table.size();
    std::string_view line = table.substr(start, eol - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t semi = line.find(';');
    const std::string_view key = line.substr(0, semi);
    if (name == key) {
      if (semi == std::string_view::npos) return std::nullopt;
      const std::string_view hex = line.substr(semi + 1);
      std::uint32_t value = 0;
      auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
      if (ec != std::errc{} || end != hex.data() + hex.size() || hex.empty()) return std::nullopt;
      return static_cast<char32_t>(value);
    }
    if (name < key) {
      hi = start;
    } else {
      lo = eol + 1;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<char32_t> lookup_unicode_name(std::string_view written, GrammarTier tier) {
  // Computed names match only as written in upper case (CPython reads them
  // byte for byte); table names match in any ASCII case.
  if (written.starts_with(CJK_PREFIX)) return cjk_code_point(written.substr(CJK_PREFIX.size()), tier);
  if (written.starts_with(HANGUL_PREFIX)) return hangul_code_point(written.substr(HANGUL_PREFIX.size()));
  std::string upper(written);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const std::string_view name = upper;
  if (auto cp = find(UNICODE_NAMES_BASE, name)) return cp;
  if (tier >= GrammarTier::Py313)
    if (auto cp = find(UNICODE_NAMES_313, name)) return cp;
  if (tier >= GrammarTier::Py314)
    if (auto cp = find(UNICODE_NAMES_314, name)) return cp;
  return std::nullopt;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string code_points_to_utf8(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t c : code_points) append_utf8(out, c);
  return out;
}

std::u32string utf8_to_code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += static_cast<char32_t>(b);
      ++i;
    } else {
      const DecodedChar d = utf8_char_at(text, i, Surrogates::Pass);
      out += d.cp;
      i += d.size;
    }
  }
  return out;
}

bool is_grapheme_extend(char32_t cp) {
  auto it = std::upper_bound(GRAPHEME_EXTEND_RANGES.begin(), GRAPHEME_EXTEND_RANGES.end(), cp,
                             [](char32_t c, const std::array<char32_t, 2>& r) { return c < r[0]; });
  return it != GRAPHEME_EXTEND_RANGES.begin() && cp <= (*(it - 1))[1];
}

}  // namespace qm
