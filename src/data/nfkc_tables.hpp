#pragma once
// NFKC normalisation data of identifiers (Unicode 15.0, every grammar tier).
// Generated data in nfkc_tables.cpp (tools/gen_nfkc_tables.py).

#include <cstdint>
#include <span>

namespace qm {

// The full compatibility decomposition of one code point: a run of the pool.
struct NfkcDecomposition {
  std::uint32_t code_point;
  std::uint32_t start;
  std::uint32_t length;
};

// A canonical primary composite: first + second compose to composite.
struct NfkcComposition {
  std::uint32_t first;
  std::uint32_t second;
  std::uint32_t composite;
};

struct NfkcCombiningClass {
  std::uint32_t code_point;
  std::uint32_t combining_class;
};

// Sorted by code point; Hangul syllables have no entries.
extern const std::span<const NfkcDecomposition> NFKC_DECOMPOSITION_INDEX;
extern const std::span<const std::uint32_t> NFKC_DECOMPOSITION_POOL;
// Sorted by (first, second); Hangul compositions are arithmetic.
extern const std::span<const NfkcComposition> NFKC_COMPOSITION_PAIRS;
// Sorted by code point; every non-zero canonical combining class.
extern const std::span<const NfkcCombiningClass> NFKC_COMBINING_CLASSES;

}  // namespace qm
