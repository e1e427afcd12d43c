#pragma once
// Helpers of the correctness-check tests: run the lint pass over a program at a
// tier with the correctness codes selected, as the lint road runs it, and list
// the findings as "CODE line:col" (col 1-based, in characters), sorted, with
// exact repeats dropped as the lint road drops them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../lint_pass_support.hpp"

namespace qm::test {

// The correctness findings of the whole module, in the order the pass gives
// them, or the front end's refusal.
inline std::expected<std::vector<LintFinding>, std::string> correctness_findings(std::string_view source,
                                                                                 GrammarTier tier) {
  auto found = lint_pass_findings(source, {"QK1"}, {.tier = tier});
  if (found) std::erase_if(*found, [](const LintFinding& f) { return !f.code.starts_with("QK1"); });
  return found;
}

// The findings of the whole module, or {"parse error: ..."} or
// {"compile error: ..."}.
inline std::vector<std::string> findings_of(const std::string& source, GrammarTier tier,
                                            bool with_messages = false) {
  const auto found = correctness_findings(source, tier);
  if (!found) return {found.error()};
  std::vector<std::string> out;
  for (const LintFinding& f : *found)
    out.push_back(finding_text(f.code, f.line, f.column) + (with_messages ? " " + f.message : ""));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace qm::test
