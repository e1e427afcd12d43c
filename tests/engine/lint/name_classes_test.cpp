// The name classes of the style group: resolved only when E721 is selected and
// some top-level statement holds a candidate comparison.

#include <gtest/gtest.h>

#include <map>
#include <string_view>
#include <utility>

#include "engine/lint/compat_pass.hpp"
#include "engine/lint/lint_road.hpp"
#include "parser/grammar/parse.hpp"
#include "support/stack_thread.hpp"

namespace qm::test {
namespace {

using Classes = std::map<std::pair<uint64_t, uint64_t>, std::string_view>;

bool always(const Stmt&) { return true; }
bool never(const Stmt&) { return false; }
bool is_if(const Stmt& s) { return s.kind == StmtKind::If; }

// Runs the front steps by hand on the analysis stack: parse with comments, then build and analyse
// the symbol table for the current tier, then build the source file. A failed ASSERT returns from
// the lambda only, leaving the map empty and the test marked failed.
Classes classes_of(std::string_view text, std::vector<std::string> select, bool (*candidate)(const Stmt&)) {
  Classes out;
  run_with_stack(ANALYSIS_STACK_BYTES, [&] {
    auto parsed = parse_module_with_comments(text);
    ASSERT_TRUE(parsed.has_value());
    const NodeList<Stmt*> statements = parsed->first.body;
    auto table = build_symbol_table(statements, false, current_grammar_tier());
    ASSERT_TRUE(table.has_value());
    ASSERT_TRUE(analyze_symbol_table(*table, current_grammar_tier()).has_value());
    const SourceFile source = SourceFile::build(text, parsed->second);
    const Settings settings = lint_road_settings(std::move(select), {});
    out = name_classes_for_style<Classes>(
        CompatInput{"t.py", text, statements, {}, source, parsed->second, *table, settings}, candidate);
  });
  return out;
}

TEST(NameClasses, ResolvedOnlyForE721WithACandidate) {
  constexpr std::string_view text = "import os\ndef f(x):\n    return x, os, type, nowhere\nif f(1): pass\n";
  const Classes resolved = classes_of(text, {"E7"}, always);
  EXPECT_FALSE(resolved.empty());
  for (const auto& [at, word] : resolved) EXPECT_FALSE(word.empty()) << at.first << ":" << at.second;
  EXPECT_EQ(resolved.at({3, 25}), "unresolved");
  EXPECT_NE(resolved.at({3, 12}), resolved.at({3, 25}));
  EXPECT_EQ(classes_of(text, {"E7"}, is_if), resolved);
  EXPECT_TRUE(classes_of(text, {"E7"}, never).empty());
  EXPECT_TRUE(classes_of(text, {"E711", "E722"}, always).empty());
  EXPECT_TRUE(classes_of(text, {"E"}, always).size() == resolved.size());
  EXPECT_TRUE(classes_of("", {"E721"}, always).empty());
}

}  // namespace
}  // namespace qm::test
