#pragma once
// The grammar version of the running interpreter: written once by the module's
// start-up, read without a lock by every entry of the lexer and the parser.

#include <atomic>
#include <cstdint>

namespace qm {

// 12 until the module's start-up stores 12, 13 or 14. Tests and test drivers
// may set it; nothing in the lexer or the parser writes it.
extern std::atomic<std::uint32_t> GRAMMAR_MINOR_VERSION;

// 0 for the grammar of Python 3.12, 1 for 3.13, 2 for 3.14.
enum class GrammarTier : std::uint8_t { Py312 = 0, Py313 = 1, Py314 = 2 };

constexpr GrammarTier tier_for_minor(std::uint32_t minor) noexcept {
  if (minor < 13) return GrammarTier::Py312;
  if (minor == 13) return GrammarTier::Py313;
  return GrammarTier::Py314;
}

// The tier of the current GRAMMAR_MINOR_VERSION.
inline GrammarTier current_grammar_tier() noexcept {
  return tier_for_minor(GRAMMAR_MINOR_VERSION.load(std::memory_order_relaxed));
}

}  // namespace qm
