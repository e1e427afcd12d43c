/*
 * Converts a UTF-8 identifier to NFKC form in three passes over one code-point vector. Each code
 * point is first decomposed, with Hangul syllables split arithmetically and others looked up in
 * the decomposition tables. Each run of non-starter marks is then sorted stably by combining
 * class. Finally starters are composed with later marks in place, and the result is re-encoded. An
 * all-ASCII input, or one whose result equals the input, comes back borrowed rather than copied.
 */
#include "parser/literals/nfkc.hpp"

#include <algorithm>
#include <vector>

#include "data/nfkc_tables.hpp"
#include "support/utf8.hpp"
#include "parser/literals/unicode.hpp"

namespace qm {

namespace {

constexpr char32_t HANGUL_S_BASE = 0xAC00, HANGUL_S_LAST = 0xD7A3;
constexpr char32_t HANGUL_L_BASE = 0x1100, HANGUL_L_LAST = 0x1112;
constexpr char32_t HANGUL_V_BASE = 0x1161, HANGUL_V_LAST = 0x1175;
constexpr char32_t HANGUL_T_BASE = 0x11A7, HANGUL_T_FIRST = 0x11A8, HANGUL_T_LAST = 0x11C2;
constexpr std::uint32_t HANGUL_T_COUNT = 28, HANGUL_N_COUNT = 588;  // 21 vowels x 28 trailing
// Runs longer than this use std::stable_sort; shorter ones use insertion sort. Both keep equal
// classes in their input order.
constexpr std::size_t INSERTION_SORT_LIMIT = 20;

bool is_hangul_syllable(char32_t cp) { return cp >= HANGUL_S_BASE && cp <= HANGUL_S_LAST; }

void decompose(char32_t cp, std::vector<char32_t>& out) {
  if (is_hangul_syllable(cp)) {
    // For example U+AC01 gives s = 1, which yields L 0x1100, V 0x1161 + (1 % 588) / 28 = 0x1161,
    // and T 0x11A7 + 1 = 0x11A8. A zero T index means the syllable has no trailing jamo.
    const std::uint32_t s = cp - HANGUL_S_BASE;
    out.push_back(HANGUL_L_BASE + s / HANGUL_N_COUNT);
    out.push_back(HANGUL_V_BASE + (s % HANGUL_N_COUNT) / HANGUL_T_COUNT);
    if (s % HANGUL_T_COUNT != 0) out.push_back(HANGUL_T_BASE + s % HANGUL_T_COUNT);
    return;
  }
  // This binary search needs NFKC_DECOMPOSITION_INDEX sorted by code_point. The pooled run is
  // appended as is, not decomposed again.
  auto it = std::lower_bound(NFKC_DECOMPOSITION_INDEX.begin(), NFKC_DECOMPOSITION_INDEX.end(), cp,
                             [](const NfkcDecomposition& d, char32_t c) { return d.code_point < c; });
  if (it != NFKC_DECOMPOSITION_INDEX.end() && it->code_point == cp) {
    auto run = NFKC_DECOMPOSITION_POOL.subspan(it->start, it->length);
    out.insert(out.end(), run.begin(), run.end());
  } else {
    out.push_back(cp);
  }
}

// The composite of starter s and c, or 0 when there is none.
char32_t compose_pair(char32_t s, char32_t c) {
  // An L and V jamo give the LV syllable with T index 0, so 0x1100 with 0x1161 gives 0xAC00.
  if (s >= HANGUL_L_BASE && s <= HANGUL_L_LAST && c >= HANGUL_V_BASE && c <= HANGUL_V_LAST)
    return HANGUL_S_BASE + ((s - HANGUL_L_BASE) * 21 + (c - HANGUL_V_BASE)) * HANGUL_T_COUNT;
  // Only an LV syllable (T index 0) takes a trailing jamo, so 0xAC00 with 0x11A8 gives 0xAC01.
  // T_BASE itself is excluded because it would add 0.
  if (is_hangul_syllable(s) && (s - HANGUL_S_BASE) % HANGUL_T_COUNT == 0 && c >= HANGUL_T_FIRST &&
      c <= HANGUL_T_LAST)
    return s + (c - HANGUL_T_BASE);
  // NFKC_COMPOSITION_PAIRS must be sorted by (first, second) in that order.
  auto it = std::lower_bound(NFKC_COMPOSITION_PAIRS.begin(), NFKC_COMPOSITION_PAIRS.end(), std::pair{s, c},
                             [](const NfkcComposition& p, std::pair<char32_t, char32_t> key) {
                               return p.first < key.first || (p.first == key.first && p.second < key.second);
                             });
  if (it != NFKC_COMPOSITION_PAIRS.end() && it->first == s && it->second == c) return it->composite;
  return 0;
}

}  // namespace

std::uint8_t combining_class(char32_t cp) {
  // Code points below U+0300 are reported as class 0 without searching the table.
  if (cp < 0x300) return 0;
  auto it = std::lower_bound(NFKC_COMBINING_CLASSES.begin(), NFKC_COMBINING_CLASSES.end(), cp,
                             [](const NfkcCombiningClass& e, char32_t c) { return e.code_point < c; });
  if (it != NFKC_COMBINING_CLASSES.end() && it->code_point == cp) return static_cast<std::uint8_t>(it->combining_class);
  return 0;
}

void reorder_combining_marks(std::span<char32_t> run) {
  if (run.size() > INSERTION_SORT_LIMIT) {
    std::stable_sort(run.begin(), run.end(),
                     [](char32_t a, char32_t b) { return combining_class(a) < combining_class(b); });
    return;
  }
  for (std::size_t i = 1; i < run.size(); ++i) {
    const char32_t c = run[i];
    const std::uint8_t k = combining_class(c);
    std::size_t j = i;
    // Only strictly greater classes are shifted, which keeps the sort stable.
    for (; j > 0 && combining_class(run[j - 1]) > k; --j) run[j] = run[j - 1];
    run[j] = c;
  }
}

NormalizedIdentifier normalize_identifier(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return NormalizedIdentifier(text);

  std::vector<char32_t> cps;
  cps.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const DecodedChar d = utf8_char_at(text, i, Surrogates::Pass);
    decompose(d.cp, cps);
    i += d.size;
  }

  for (std::size_t i = 0; i < cps.size();) {
    if (combining_class(cps[i]) == 0) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < cps.size() && combining_class(cps[end]) != 0) ++end;
    // A run of one mark is already in order.
    if (end - i >= 2) reorder_combining_marks(std::span(cps).subspan(i, end - i));
    i = end;
  }

  std::size_t out = 0;  // composed code points are written back in place
  if (!cps.empty()) {
    std::size_t starter = 0;
    // The value 256 exceeds every class, so a leading non-starter blocks composition.
    unsigned last = combining_class(cps[0]) == 0 ? 0 : 256;
    out = 1;
    for (std::size_t i = 1; i < cps.size(); ++i) {
      const char32_t c = cps[i];
      const unsigned k = combining_class(c);
      const char32_t composite = compose_pair(cps[starter], c);
      // A mark is blocked when something kept since the starter has a class of at least its own.
      // For example "e" then U+0301 has last 0, so they compose into é and the mark is dropped.
      const bool blocked = last != 0 && last >= k;
      if (composite != 0 && !blocked) {
        cps[starter] = composite;
        continue;
      }
      // The new starter's index is recorded before it is written to cps[out].
      if (k == 0) starter = out;
      cps[out++] = c;
      last = k;
    }
  }

  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < out; ++i) append_utf8(result, cps[i]);
  // A result that equals the input is returned as the borrowed input, so the new string is not
  // kept.
  if (result == text) return NormalizedIdentifier(text);
  return NormalizedIdentifier(std::move(result));
}

}  // namespace qm
