// The road under each grammar tier, on syntax that only the later tiers accept.

#include "../rules/check_support.hpp"
#include "support/grammar_version.hpp"

namespace qm::test {
namespace {

struct TierCase {
  uint32_t minor;
  std::string_view source;
  std::vector<std::string> expected;
};

TEST(GrammarTiers, FindingsOnEachTiersSyntax) {
  const std::string qx504 =
      " QX504 Module runs code at import time; move it into functions called from the main block.";
  const TierCase cases[] = {
      // Type parameter defaults (3.13): bound nothing; a def's name is still judged.
      {13,
       "type Pair[T = int] = tuple[T, T]\ndef pair[T = int](x: T) -> T: ...\nclass Box[T = int]: pass\n",
       {"2:5 QX202 Function 'pair' should start with a verb describing its operation.",
        "2:19 QX201 Name 'x' is a single character; use a meaningful name."}},
      // Template strings (3.14): a call inside counts, a walrus inside binds.
      {14,
       "greeting = t\"{(w := name())}\"\n",
       {"1:1" + qx504, "1:16 QX201 Name 'w' is a single character; use a meaningful name."}},
      {14, "try:\n    import fast\nexcept ImportError, ValueError:\n    fast = None\n", {}},
      {13, "match p:\n    case {'k': [1, *rest]} | Point(x=1): pass\n", {"1:1" + qx504}},
  };
  const uint32_t saved = GRAMMAR_MINOR_VERSION.load();
  for (const TierCase& c : cases) {
    GRAMMAR_MINOR_VERSION.store(c.minor);
    EXPECT_EQ(findings(c.source, settings_for({"QX"})), c.expected) << "3." << c.minor << ": " << c.source;
  }
  GRAMMAR_MINOR_VERSION.store(saved);
}

}  // namespace
}  // namespace qm::test
