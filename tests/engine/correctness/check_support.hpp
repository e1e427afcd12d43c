#pragma once
// Helpers of the correctness-check tests: run the lint pass over a program at a
// tier with the correctness codes selected, as the lint road runs it, and list
// the findings as "CODE line:col" (col 1-based, in characters), sorted, with
// exact repeats dropped as the lint road drops them; and the expected form of
// a finding given by the text it is anchored at.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "../../anchor_place.hpp"
#include "../lint_pass_support.hpp"
#include "support/utf8.hpp"

namespace qm::test {

inline std::string position_text(std::string_view code, uint64_t line, uint64_t column) {
  return std::string(code) + " " + std::to_string(line) + ":" + std::to_string(column);
}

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
    out.push_back(position_text(f.code, f.line, f.column) + (with_messages ? " " + f.message : ""));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// "CODE line:col" of the nth occurrence (from 1) of `anchor` in `source`.
inline std::string expected_at(const std::string& source, std::string_view code, std::string_view anchor,
                               int nth = 1) {
  const std::optional<AnchorPlace> place = find_anchor(source, anchor, nth);
  if (!place) return "anchor not found: " + std::string(anchor);
  return position_text(code, place->line, 1 + count_utf8_chars(place->before));
}

}  // namespace qm::test
