#pragma once
// Helpers of the style-check tests: run the lint pass over a program at a tier
// with the codes of the token checks, the import prelude and the tree checks
// selected, as the lint road runs it, and list those groups' findings as
// "CODE line:col" (col 1-based, in characters), sorted with exact repeats
// dropped; and tables of cases whose findings are named by the text each is
// anchored at.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "../lint_pass_support.hpp"
#include "parser/grammar/parser.hpp"

namespace qm::test {

// The lexer's tokens as the lint road lists them.
inline std::vector<SpannedToken> lint_tokens(const Parser& p) {
  const auto ranges = p.token_ranges();
  const auto kinds = p.token_kinds();
  std::vector<SpannedToken> tokens;
  for (std::size_t i = 0; i < std::min(ranges.size(), kinds.size()); ++i)
    tokens.push_back({ranges[i].start, ranges[i].end, kinds[i]});
  return tokens;
}

struct StyleRun {
  bool tokens = true;   // E701-E703
  bool prelude = true;  // E402
  bool tree = true;     // E401, E71x, E72x, E731, E74x
  // The lexical report handed to the pass, as the road hands over the one it
  // made for the binding checks; otherwise the pass resolves the names itself
  // when E721 needs them.
  std::optional<LexicalReport> lexical;
};

// The selected groups' codes.
inline std::vector<std::string> style_codes(const StyleRun& run) {
  std::vector<std::string> codes;
  const auto add = [&](std::span<const std::string_view> group) {
    codes.insert(codes.end(), group.begin(), group.end());
  };
  if (run.tokens) add(COMPOUND_STATEMENT_CODES);
  if (run.prelude) add(IMPORT_PRELUDE_CODES);
  if (run.tree) add(STYLE_CODES);
  return codes;
}

// The findings of the whole program, or {"parse error: ..."} or
// {"compile error: ..."}.
inline std::vector<std::string> style_findings(const std::string& source, GrammarTier tier,
                                               const StyleRun& run = {}) {
  const std::vector<std::string> codes = style_codes(run);
  const auto found =
      lint_pass_findings(source, codes, {.tier = tier, .lexical = run.lexical ? &*run.lexical : nullptr});
  if (!found) return {found.error()};
  std::vector<std::string> out;
  for (const LintFinding& f : *found)
    if (std::ranges::find(codes, f.code) != codes.end()) out.push_back(finding_text(f.code, f.line, f.column));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

inline void run_cases(const std::vector<Case>& cases, const StyleRun& run = {}) {
  run_tier_cases(
      cases, [&](const std::string& source, GrammarTier tier) { return style_findings(source, tier, run); });
}

}  // namespace qm::test
