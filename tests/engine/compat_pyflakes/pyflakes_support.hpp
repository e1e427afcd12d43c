#pragma once
// Helpers of the pyflakes-like group's tests: parse a program, keep its tokens
// as the lint road does (no NL, no Comment), run the group, and list the
// findings as "CODE line:col message" (1-based character column), sorted.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/compat_pyflakes/pyflakes_checker.hpp"
#include "lexer/lexer.hpp"
#include "parser/grammar/parser.hpp"
#include "support/stack_thread.hpp"

namespace qm::test {

inline std::vector<SpannedToken> spanned_tokens(std::string_view source, GrammarTier tier) {
  LexedTokens lexed = lex_for_parser(source, tier);
  std::vector<SpannedToken> out;
  for (std::size_t i = 0; i < lexed.table.kinds.size(); ++i) {
    const TokenKind kind = lexed.table.kinds[i];
    if (kind == TokenKind::NL || kind == TokenKind::Comment) continue;
    out.push_back({lexed.table.ranges()[i].start, lexed.table.ranges()[i].end, kind});
  }
  return out;
}

inline std::string finding_text(const CompatFinding& f, bool with_message) {
  std::string out = f.code + " " + std::to_string(f.line) + ":" + std::to_string(f.column);
  if (with_message) out += " " + f.message;
  return out;
}

// The findings of the group over a program (of the codes starting with
// `prefix`), or {"parse error: ..."}.
inline std::vector<std::string> pyflakes_findings(const std::string& source, std::string_view prefix = "",
                                                  bool with_messages = true, bool with_tokens = true,
                                                  GrammarTier tier = GrammarTier::Py314) {
  Parser p = Parser::create(source, tier);
  auto m = std::move(p).parse_module();
  if (!m) return {"parse error: " + m.error().message};
  const SourceFile file = SourceFile::index_lines(source);
  const std::vector<SpannedToken> tokens =
      with_tokens ? spanned_tokens(source, tier) : std::vector<SpannedToken>{};
  std::vector<CompatFinding> found;
  run_pyflakes_checks(m->body, source, file, tokens, found);
  std::vector<std::string> out;
  for (const CompatFinding& f : found) {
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
