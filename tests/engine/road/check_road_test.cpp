// The check road: the order of its steps, the sort, selection and suppression,
// and the single QX000 that replaces everything when a group breaks an invariant.

#include <array>

#include "../rules/check_support.hpp"
#include "engine/rules/rule_groups.hpp"
#include "support/internal_failure.hpp"

namespace qm::test {
namespace {

// The docstring groups (QX3) are left out: these tests are about the road, and
// every def here would otherwise also need a docstring.
const Settings ALL = [] {
  // The strict profile matters here: codes such as QX205 are only reported under it, whatever the
  // selection says, as SortSelectionAndSuppression checks.
  Settings s = settings_for({"QX"}, "strict");
  s.ignore = {"QX3"};
  return s;
}();

// Pins the first 17 entries of RULE_GROUPS by index, so a rename or reordering fails with its
// index printed, and every entry must carry a run function.
TEST(CheckRoad, RuleGroupTable) {
  const std::array<std::string_view, 17> labels = {
      "line_length",          "constant_names",        "constant_placement",
      "module_code",          "short_names",           "verb_names",
      "dtype_suffixes",       "conventions",           "generic_names",
      "signature_suffixes",   "missing_docstrings",    "docstring_sections",
      "documented_arguments", "parameter_annotations", "return_annotations",
      "function_sizes",       "main_block_size"};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(RULE_GROUPS[i].label, labels[i]) << i;
    EXPECT_NE(RULE_GROUPS[i].run, nullptr) << labels[i];
  }
}

// Nothing is selected and QX002 itself is ignored, yet each input still gives exactly one QX002 at
// 1:1, so neither selection nor ignore applies to it. The second view is built from a literal with
// an embedded null, so it ends there: the input is just the latin-1 declaration and x.
TEST(CheckRoad, UndecodableIsQx002Always) {
  Settings none = settings_for({});
  none.ignore = {"QX002"};
  for (std::string_view raw :
       {std::string_view("\xFF\xFE"), std::string_view("# coding: latin-1\nx\0 = 1")}) {
    const CheckResult r = check_file_rules("p.py", raw, none);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, (std::vector<Diagnostic>{
                      {"p.py", "QX002", "error", 1, 1, "File is not UTF-8 or declares another encoding."}}));
  }
}

// A file that fails the compile checks gives only its failure, never rule findings. The s suffix
// keeps each embedded null in the std::string. The null is reported ahead of the unclosed bracket
// after it, and a second mark counts as character U+FEFF. After a mark, a declaration spelled utf8
// fails at column 0, while utf-8 and UTF_8 pass, as does a utf8 declaration below an import or
// below a first declaration.
TEST(CheckRoad, FailuresComeBeforeFindings) {
  using namespace std::string_literals;
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"x = 1\0"s, {"failure 1:1 source code string cannot contain null bytes"}},
      {"# \0 comment\nx = (\n"s, {"failure 1:1 source code string cannot contain null bytes"}},
      {"s = '\0'\n"s, {"failure 1:1 source code string cannot contain null bytes"}},
      {"def f(:\n", {"failure 1:7 invalid syntax"}},
      {"", {}},
      {"\xEF\xBB\xBF\xEF\xBB\xBFx = 1\n", {"failure 1:1 invalid non-printable character U+FEFF"}},
      {"\xEF\xBB\xBF# coding: utf8\nx = (\n", {"failure 1:0 encoding problem: utf8 with BOM"}},
      {"\xEF\xBB\xBF#!python\n# coding: UTF8-sig\n", {"failure 2:0 encoding problem: UTF8-sig with BOM"}},
      {"\xEF\xBB\xBF# coding: utf8\n\0"s, {"failure 1:1 source code string cannot contain null bytes"}},
      {"# coding: utf8-sig\n", {"failure 1:0 unknown encoding: utf8-sig"}},
      {"\xEF\xBB\xBF# coding: utf-8\n# coding: utf8\n", {}},
      {"\xEF\xBB\xBFimport os\n# coding: utf8\n", {}},
      {"\xEF\xBB\xBF# coding: UTF_8\n", {}},
      {"# coding: utf8\n", {}},
  };
  for (const auto& [source, expected] : cases) EXPECT_EQ(findings(source, ALL), expected) << source;
}

TEST(CheckRoad, SortSelectionAndSuppression) {
  const std::string_view source =
      "import os\n"
      "log = make()\n"         // QX504 (2:1), QX201 nothing
      "def Value(a): pass\n"   // QX202, QX204 and QX402 at 3:5, QX201 and QX401 at 3:11
      "x = 1  # noqa\n"        // QX201 suppressed
      "y = 2  # noqa: QX2\n"   // QX201 suppressed by prefix
      "z = 3  # noqa: QX1\n";  // QX201 stays
  EXPECT_EQ(
      findings(source, ALL),
      (std::vector<std::string>{
          "2:1 QX504 Module runs code at import time; move it into functions called from the main block.",
          "3:5 QX202 Function 'Value' should start with a verb describing its operation.",
          "3:5 QX204 Name 'Value' should be snake_case.",
          "3:5 QX402 Function 'Value' has no return annotation.",
          "3:11 QX201 Name 'a' is a single character; use a meaningful name.",
          "3:11 QX401 Parameter 'a' of 'Value' has no type annotation.",
          "5:1 QX102 Constant 'y' should be UPPER_CASE ('Y').",
          "5:1 QX103 Constant 'y' should be defined after the imports, before other code.",
          "6:1 QX201 Name 'z' is a single character; use a meaningful name."}));
  Settings some = ALL;
  some.select = {"QX2"};
  some.ignore = {"QX20", "QX5"};
  // Every QX2 finding here starts with QX20, so selecting QX2 and ignoring QX20 leaves nothing.
  EXPECT_EQ(findings(source, some), std::vector<std::string>{});
  some.ignore = {"QX202"};
  // This ignore replaces the previous list: with only QX202 ignored, QX204 at 3:5 and QX201 at
  // 3:11 and 6:1 remain, three in all.
  EXPECT_EQ(findings(source, some).size(), 3u);
  // The strict-only codes need the strict profile, whatever the selection says.
  EXPECT_EQ(findings("data = 1\n", settings_for({"QX205"}, "standard")), std::vector<std::string>{});
  // A file directive removes every finding.
  EXPECT_EQ(findings(std::string("# ruff: noqa\n") + std::string(source), ALL), std::vector<std::string>{});
}

// Reports a finding and then fails its check on any non-empty module, so the test can show that an
// earlier finding from the same group is discarded.
void broken_group(RuleContext& context) {
  context.report("QX201", 1, 1, "found before the failure");
  ensure(context.module.empty(), "a test group that breaks on any statement");
}

TEST(CheckRoad, InternalFailureInAGroupGivesQx000Alone) {
  std::vector<RuleGroup> groups(RULE_GROUPS.begin(), RULE_GROUPS.end());
  // Placed at index 3, after three real groups, so findings gathered before it are dropped as
  // well.
  groups.insert(groups.begin() + 3, RuleGroup{"broken", &broken_group});
  Settings none = settings_for({});
  // Every code is ignored and the source carries a file directive and a line noqa, yet QX000 is
  // still reported: none of them applies to it.
  none.ignore = {"QX"};
  const std::string_view source = "# ruff: noqa\nx = 1  # noqa\nfor i in y: pass\n";
  // The failed check's message goes to stderr, not into the result, so stderr is captured around
  // the call.
  testing::internal::CaptureStderr();
  const CheckResult r = check_file_rules_with("p.py", source, none, groups);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, (std::vector<Diagnostic>{{"p.py", "QX000", "error", 1, 1,
                                          "Internal error in the Tern engine. Please report it."}}));
  EXPECT_NE(err.find("a test group that breaks on any statement"), std::string::npos) << err;
  // The same group on an empty module does not break: the road goes on.
  const CheckResult empty = check_file_rules_with("p.py", "", ALL, groups);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->size(), 1u);  // the group's own finding
}

// Identical findings are kept, not merged, and ties on line, column and code are broken by
// message: b was reported before a but sorts after it.
TEST(CheckRoad, ExactRepeatsStay) {
  auto twice = [](RuleContext& c) {
    c.report("QX201", 2, 1, "same");
    c.report("QX201", 2, 1, "same");
    c.report("QX201", 1, 5, "b");
    c.report("QX101", 1, 5, "z");
    c.report("QX201", 1, 5, "a");
  };
  const std::array<RuleGroup, 1> groups = {RuleGroup{"twice", twice}};
  const CheckResult r = check_file_rules_with("p.py", "x = 1\ny = 2\n", ALL, groups);
  ASSERT_TRUE(r.has_value());
  std::vector<std::string> got;
  for (const Diagnostic& d : *r)
    got.push_back(std::to_string(d.line) + ":" + std::to_string(d.column) + d.code + d.message);
  EXPECT_EQ(
      got, (std::vector<std::string>{"1:5QX101z", "1:5QX201a", "1:5QX201b", "2:1QX201same", "2:1QX201same"}));
}

}  // namespace
}  // namespace qm::test
