#pragma once
// Helpers of the scope-analysis tests: run the analysis over a program on a
// large stack and list its findings as "CODE line:col message" (col 1-based,
// in characters), sorted, with exact repeats dropped as the lint road does.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/compat_scope/scope_analysis.hpp"
#include "parser/ast/shared_walk.hpp"
#include "parser/grammar/parse.hpp"
#include "support/stack_thread.hpp"

namespace qm::test {

inline std::string finding_text(const LintFinding& f) {
  return f.code + " " + std::to_string(f.line) + ":" + std::to_string(f.column) + " " + f.message;
}

// The findings of the module (with also_line when asked), or {"parse error"}.
inline std::vector<LintFinding> scope_findings(const std::string& source, std::string_view path = "t.py") {
  std::vector<LintFinding> out;
  // The parse too runs on the analysis stack: it recurses once per level.
  auto started = run_with_stack(64u << 20, [&] {
    auto parsed = parse_module_with_comments(source);
    if (!parsed) {
      out.push_back(LintFinding{"parse error: " + parsed.error().message, "ERR!", 0, 0, 0});
      return;
    }
    const SourceFile file = SourceFile::build(source, parsed->second);
    ScopePrescan prescan;
    SharedWalk(prescan).stmts(parsed->first.body);
    ForwardReferences forward_references(false);
    run_scope_analysis(path, parsed->first.body, file, std::move(prescan), forward_references, out);
  });
  if (!started) ADD_FAILURE() << "no analysis thread";
  return out;
}

inline std::vector<std::string> scope_texts(const std::string& source, std::string_view path = "t.py") {
  std::vector<std::string> out;
  for (const LintFinding& f : scope_findings(source, path)) out.push_back(finding_text(f));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// A program and its exact findings ("CODE line:col message").
struct Case {
  const char* name;
  std::string source;
  std::vector<std::string> expected;
  // Run through pyflakes as well, where a test compares with it (pyflakes
  // reads Python 3.11 syntax only).
  bool pyflakes = true;
};

inline void check_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::vector<std::string> expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(scope_texts(c.source), expected) << c.name << "\n" << c.source;
  }
}

}  // namespace qm::test
