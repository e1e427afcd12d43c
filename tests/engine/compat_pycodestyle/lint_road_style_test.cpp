// The style groups on the lint road: each under its own gate, and E721 with the
// name classes of the lexical resolution (a use that resolves to a binding of
// the module, a parameter or a local is not the built-in).

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/lint/lint_road.hpp"
#include "support/stack_thread.hpp"

namespace qm {
namespace {

// "line:column CODE" per diagnostic, or "none".
std::vector<std::string> lint(std::string_view source, std::vector<std::string> select) {
  const Settings settings = lint_road_settings(std::move(select), {});
  FileResult result;
  EXPECT_TRUE(
      run_with_stack(ANALYSIS_STACK_BYTES, [&] { result = lint_snapshot("t.py", source, settings); }));
  if (!result) return {"none"};
  std::vector<std::string> out;
  for (const Diagnostic& d : *result)
    out.push_back(std::to_string(d.line) + ":" + std::to_string(d.column) + " " + d.code);
  return out;
}

using Lines = std::vector<std::string>;

TEST(LintRoadStyle, TypeComparisonsResolvedLexically) {
  EXPECT_EQ(lint("if type(x) == type(y):\n    pass\n", {"E721"}), Lines{"1:4 E721"});
  EXPECT_EQ(lint("type = 3\nif type(x) == type(y):\n    pass\n", {"E721"}), Lines{});
  EXPECT_EQ(lint("def f(int):\n    return x == int\n", {"E721"}), Lines{});
  // Rebound only inside a function: the module-level use still reaches the
  // built-in once the uses are resolved one by one.
  EXPECT_EQ(lint("def f():\n    int = 1\n    return int\nx == int\n", {"E721"}), Lines{"4:1 E721"});
  EXPECT_EQ(lint("def f():\n    int = 1\n    return x == int\nx == int\n", {"E7"}), Lines{"4:1 E721"});
  EXPECT_EQ(lint("class C:\n    str = 1\n    y = x == str\nz = x == str\n", {"E721"}), Lines{"4:5 E721"});
}

TEST(LintRoadStyle, GroupsUnderTheirGates) {
  const std::string source = "import os, sys\nprint(os)\nimport re\nx = 1; l = x == None\n";
  EXPECT_EQ(lint(source, {"E"}), (Lines{"1:1 E401", "3:1 E402", "4:6 E702", "4:8 E741", "4:17 E711"}));
  EXPECT_EQ(lint(source, {"E70"}), Lines{"4:6 E702"});
  EXPECT_EQ(lint(source, {"E402"}), Lines{"3:1 E402"});
  EXPECT_EQ(lint(source, {"E711", "E741"}), (Lines{"4:8 E741", "4:17 E711"}));
}

}  // namespace
}  // namespace qm
