#pragma once
// Helpers of the style-check tests: parse a program at a tier, run the token
// checks, the import prelude and the tree checks over it as the lint road does,
// and list the findings as "CODE line:col" (col 1-based, in characters), sorted
// with exact repeats dropped; and the expected form of a finding given by the
// text it is anchored at.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "../../anchor_place.hpp"
#include "engine/compat_pycodestyle/compound_statements.hpp"
#include "engine/compat_pycodestyle/import_prelude.hpp"
#include "engine/compat_pycodestyle/style_checks.hpp"
#include "parser/grammar/parser.hpp"
#include "support/utf8.hpp"

namespace qm::test {

inline std::string finding_text(std::string_view code, uint64_t line, uint64_t column) {
  return std::string(code) + " " + std::to_string(line) + ":" + std::to_string(column);
}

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
  bool tokens = true;
  bool prelude = true;
  bool tree = true;
  NameClasses name_classes;
};

// The findings of the whole program, or {"parse error: ..."}.
inline std::vector<std::string> style_findings(const std::string& source, GrammarTier tier,
                                               const StyleRun& run = {}) {
  Parser p = Parser::create(source, tier);
  const std::vector<SpannedToken> tokens = lint_tokens(p);
  const std::vector<ByteRange> comments(p.comment_ranges().begin(), p.comment_ranges().end());
  auto m = std::move(p).parse_module();
  if (!m) return {"parse error: " + m.error().message};
  const SourceFile file = SourceFile::build(source, comments);
  std::vector<CompatFinding> found;
  if (run.tokens) check_compound_statements(m->body, tokens, source, file, found);
  if (run.prelude) check_import_prelude(m->body, file, found);
  if (run.tree) run_style_checks(m->body, file, run.name_classes, found);
  std::vector<std::string> out;
  for (const CompatFinding& f : found) out.push_back(finding_text(f.code, f.line, f.column));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// "CODE line:col" of the nth occurrence (from 1) of `anchor` in `source`.
inline std::string expected_at(const std::string& source, std::string_view code, std::string_view anchor,
                               int nth = 1) {
  const std::optional<AnchorPlace> place = find_anchor(source, anchor, nth);
  if (!place) return "anchor not found: " + std::string(anchor);
  return finding_text(code, place->line, 1 + count_utf8_chars(place->before));
}

struct Expect {
  const char* code;
  const char* anchor;
  int nth = 1;  // which occurrence of the anchor
};

struct Case {
  const char* source;
  std::vector<Expect> findings;
  GrammarTier first_tier = GrammarTier::Py312;
};

inline void run_cases(const std::vector<Case>& cases, const StyleRun& run = {}) {
  for (const Case& c : cases) {
    std::vector<std::string> expected;
    for (const Expect& e : c.findings) expected.push_back(expected_at(c.source, e.code, e.anchor, e.nth));
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    for (auto tier = static_cast<int>(c.first_tier); tier <= static_cast<int>(GrammarTier::Py314); ++tier)
      EXPECT_EQ(style_findings(c.source, static_cast<GrammarTier>(tier), run), expected)
          << "tier " << tier << ":\n"
          << c.source;
  }
}

}  // namespace qm::test
