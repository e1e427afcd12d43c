#pragma once
// Helpers of the pyflakes-like group's tests: run the lint pass over a program
// with the group's codes selected, as the lint road runs it, and list the
// group's findings as "CODE line:col message" (1-based character column),
// sorted.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../lint_pass_support.hpp"

namespace qm::test {

inline std::string finding_text(const LintFinding& f, bool with_message) {
  std::string out = f.code + " " + std::to_string(f.line) + ":" + std::to_string(f.column);
  if (with_message) out += " " + f.message;
  return out;
}

// The group's findings over a program (of the codes starting with `prefix`),
// or {"parse error: ..."} or {"compile error: ..."}. Without tokens the pass
// is given no token list.
inline std::vector<std::string> pyflakes_findings(const std::string& source, std::string_view prefix = "",
                                                  bool with_messages = true, bool with_tokens = true,
                                                  GrammarTier tier = GrammarTier::Py314) {
  const auto found = lint_pass_findings(source, codes_of(PYFLAKES_CODES), {.tier = tier, .tokens = with_tokens});
  if (!found) return {found.error()};
  std::vector<std::string> out;
  for (const LintFinding& f : *found) {
    if (std::ranges::find(PYFLAKES_CODES, f.code) == PYFLAKES_CODES.end()) continue;
    EXPECT_EQ(f.also_line, 0u);
    if (f.code.starts_with(prefix)) out.push_back(finding_text(f, with_messages));
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct FindingCase {
  std::string source;
  std::vector<std::string> findings;
};

// Runs a table of programs, each expected to give exactly its findings (of the
// codes starting with `prefix`).
inline void expect_findings(const std::vector<FindingCase>& cases, std::string_view prefix) {
  for (const FindingCase& c : cases) {
    std::vector<std::string> expected = c.findings;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pyflakes_findings(c.source, prefix), expected) << c.source;
  }
}

}  // namespace qm::test
