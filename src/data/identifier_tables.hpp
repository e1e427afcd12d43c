#pragma once
// Identifier characters per grammar tier (Unicode 15.0, 15.1 and 16.0): the code
// points from U+0080 that may start an identifier, that may continue one, and
// that are not printable. Each table is a sorted array of disjoint, non-adjacent
// inclusive ranges.

#include <array>
#include <cstdint>
#include <span>

namespace qm {

struct CodePointRange {
  std::uint32_t first;
  std::uint32_t last;
};

struct IdentifierTables {
  std::span<const CodePointRange> start;
  std::span<const CodePointRange> cont;
  std::span<const CodePointRange> nonprintable;
};

// Indexed by GrammarTier (0 for 3.12, 1 for 3.13, 2 for 3.14).
extern const std::array<IdentifierTables, 3> IDENTIFIER_TABLES;

}  // namespace qm
