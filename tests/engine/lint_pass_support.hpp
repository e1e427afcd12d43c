#pragma once
// The lint pass as the lint road runs it, for the tests of the checks it
// holds: a program through the front end (decoding, the NUL guard, the parse
// and the compile-time checks, keeping the analysed symbol table and, when a
// token check is selected, the token list), its source file, then
// check_compat_and_correctness with the given codes selected, whose one walk
// the pyflakes-like, style and correctness checks share with the scope
// pre-pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../anchor_place.hpp"
#include "engine/lexical/lexical_bindings.hpp"
#include "engine/lint/compat_pass.hpp"
#include "engine/lint/lint_road.hpp"
#include "engine/source/front_end.hpp"
#include "engine/source/source_file.hpp"
#include "support/grammar_version.hpp"
#include "support/utf8.hpp"

namespace qm::test {

struct PassRun {
  GrammarTier tier = GrammarTier::Py314;
  // The token list is handed over when the road would build one; false gives
  // the pass none, as when no token check is selected.
  bool tokens = true;
  // The lexical report the road hands over when it has made one (the binding
  // checks are selected); null lets the pass make its own when it needs one.
  const LexicalReport* lexical = nullptr;
};

// The codes of a group as a select list.
inline std::vector<std::string> codes_of(std::span<const std::string_view> codes) {
  return {codes.begin(), codes.end()};
}

// Every finding of the pass over the program, in the order the pass gives
// them, or "decoding error: ", "parse error: ..." or "compile error: ..." for a
// program the front end refuses. GRAMMAR_MINOR_VERSION is the tier's for the
// call.
inline std::expected<std::vector<LintFinding>, std::string> lint_pass_findings(std::string_view program,
                                                                               std::vector<std::string> select,
                                                                               const PassRun& run = {}) {
  const std::uint32_t saved = GRAMMAR_MINOR_VERSION.load();
  GRAMMAR_MINOR_VERSION.store(12 + static_cast<std::uint32_t>(run.tier));
  const Settings settings = lint_road_settings(std::move(select), {});
  auto parsed = read_source(program, {.tokens = run.tokens && wants_lint_tokens(settings), .keep_table = true});
  std::expected<std::vector<LintFinding>, std::string> out;
  if (!parsed) {
    const FrontFailure& failure = parsed.error();
    const char* what = failure.step == FrontStep::Decoding ? "decoding error: "
                       : failure.step == FrontStep::Parse  ? "parse error: "
                                                           : "compile error: ";
    out = std::unexpected(what + failure.failure.message);
  } else {
    const SourceFile source = SourceFile::build(parsed->text, parsed->comments);
    const CompatInput input{"t.py",         parsed->text, parsed->module.body,
                            parsed->tokens, source,       parsed->comments,
                            *parsed->table, settings,     run.lexical};
    out = check_compat_and_correctness(input);
  }
  GRAMMAR_MINOR_VERSION.store(saved);
  return out;
}

// "CODE line:col".
inline std::string finding_text(std::string_view code, uint64_t line, uint64_t column) {
  return std::string(code) + " " + std::to_string(line) + ":" + std::to_string(column);
}

// "CODE line:col" of the nth occurrence (from 1) of `anchor` in `source`, col
// 1-based and counted in characters.
inline std::string expected_at(const std::string& source, std::string_view code, std::string_view anchor,
                               int nth = 1) {
  const std::optional<AnchorPlace> place = find_anchor(source, anchor, nth);
  if (!place) return "anchor not found: " + std::string(anchor);
  return finding_text(code, place->line, 1 + count_utf8_chars(place->before));
}

// A finding named by its code and the text it is anchored at.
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

// Runs a table of programs at every tier from each one's first:
// findings(source, tier), sorted with repeats dropped, must be exactly the
// case's findings.
template <class Findings>
void run_tier_cases(const std::vector<Case>& cases, Findings findings) {
  for (const Case& c : cases) {
    std::vector<std::string> expected;
    for (const Expect& e : c.findings) expected.push_back(expected_at(c.source, e.code, e.anchor, e.nth));
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    for (auto tier = static_cast<int>(c.first_tier); tier <= static_cast<int>(GrammarTier::Py314); ++tier)
      EXPECT_EQ(findings(c.source, static_cast<GrammarTier>(tier)), expected) << "tier " << tier << ":\n"
                                                                              << c.source;
  }
}

}  // namespace qm::test
