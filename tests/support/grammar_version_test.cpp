/*
 * Checks that the grammar version starts at minor 12 and how a minor maps onto a tier: any minor
 * up to 12 gives Py312, 13 gives Py313, and 14 or above gives Py314.
 */
#include "support/grammar_version.hpp"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(GrammarVersion, StartsAt312) {
  EXPECT_EQ(GRAMMAR_MINOR_VERSION.load(), 12u);
  EXPECT_EQ(current_grammar_tier(), GrammarTier::Py312);
}

TEST(GrammarVersion, TierFromMinor) {
  struct Case { std::uint32_t minor; GrammarTier tier; };
  for (auto [minor, tier] : {Case{0, GrammarTier::Py312}, Case{11, GrammarTier::Py312},
                             Case{12, GrammarTier::Py312}, Case{13, GrammarTier::Py313},
                             Case{14, GrammarTier::Py314}, Case{15, GrammarTier::Py314},
                             Case{4000000000u, GrammarTier::Py314}}) {
    EXPECT_EQ(tier_for_minor(minor), tier) << minor;
  }
  // GRAMMAR_MINOR_VERSION is shared state read by current_grammar_tier, so it is set back to 12
  // and StartsAt312 still holds if it runs later.
  GRAMMAR_MINOR_VERSION = 13;
  EXPECT_EQ(current_grammar_tier(), GrammarTier::Py313);
  GRAMMAR_MINOR_VERSION = 12;
}

}  // namespace
}  // namespace qm
