// The lint road: which files give no result, selection and suppression, the
// order of the findings, the token gate and the QK202 path test.

#include "engine/lint/lint_road.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lint/compat_pass.hpp"
#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"

namespace qm::test {
namespace {

using namespace std::string_literals;

// "line:column CODE" per diagnostic, or "none".
std::vector<std::string> lint(std::string_view source, std::vector<std::string> select,
                              std::vector<std::string> ignore = {}, std::string_view path = "t.py") {
  // Each call builds fresh settings from the prefixes, so earlier cases cannot leak into later
  // ones.
  const Settings settings = lint_road_settings(std::move(select), std::move(ignore));
  FileResult result;
  run_with_stack(ANALYSIS_STACK_BYTES, [&] { result = lint_snapshot(path, source, settings); });
  // A file with no result maps to the single entry "none", which keeps it apart from a clean
  // file's empty list.
  if (!result) return {"none"};
  std::vector<std::string> out;
  for (const Diagnostic& d : *result) {
    EXPECT_EQ(d.path, path);
    // Every diagnostic is checked along the way: the path is passed through unchanged, and only
    // QX002 has severity error.
    EXPECT_EQ(d.severity, d.code == "QX002" ? "error" : "warning");
    out.push_back(std::to_string(d.line) + ":" + std::to_string(d.column) + " " + d.code);
  }
  return out;
}

// Each source trips a different front-end stage: the NUL guard, the parse, the compile checks, the
// scope analysis, future-import placement, the statement check or the coding declaration. Every
// one gives no result, not an empty list.
TEST(LintRoad, FilesWithoutResult) {
  const std::vector<std::string> none = {"none"};
  for (const std::string& source : {
           "x = 1\0\n"s,                                    // NUL in code
           "# \0\n"s,                                       // NUL in a comment
           "def f(:\n"s,                                    // syntax error
           "return 1\n"s,                                   // compile error: return outside a function
           "def f():\n    nonlocal x\n"s,                   // analysis error: no binding for nonlocal
           "x = 1\nfrom __future__ import annotations\n"s,  // late future import
           "from __future__ import braces\n"s,
           "for x in y:\n    pass\nbreak\n"s,  // statement check
           "# coding: utf8-sig\nx = 1\n"s,     // a coding name the interpreters refuse
       }) {
    EXPECT_EQ(lint(source, {"F", "E", "QK"}), none) << source;
  }
}

// Undecodable input is reported even with nothing selected and QX ignored. Neither a line noqa nor
// a file-level noqa removes it.
TEST(LintRoad, UndecodableIsQx002WhateverTheSelection) {
  for (std::string_view raw :
       {std::string_view("\xFF\xFE"), std::string_view("# coding: latin-1\nx = 1  # noqa\n"),
        std::string_view("# flake8: noqa\n\xC3")}) {
    EXPECT_EQ(lint(raw, {}, {"QX"}), std::vector<std::string>{"1:1 QX002"}) << raw;
  }
  // The full diagnostic, with only QK selected: the nested path as given, error severity, position
  // 1:1 and the fixed message.
  const Settings settings = lint_road_settings({"QK"}, {});
  FileResult result;
  run_with_stack(ANALYSIS_STACK_BYTES, [&] { result = lint_snapshot("a/b.py", "\xFF", settings); });
  ASSERT_TRUE(result && result->size() == 1);
  EXPECT_EQ((*result)[0], (Diagnostic{"a/b.py", "QX002", "error", 1, 1,
                                      "File is not UTF-8 or declares another encoding."}));
}

// The empty text and a lone UTF-8 byte order mark are clean files with no findings, not files
// without a result.
TEST(LintRoad, EmptyAndCleanFilesGiveEmptyLists) {
  EXPECT_EQ(lint("", {"F", "E", "QK"}), std::vector<std::string>{});
  EXPECT_EQ(lint("\xEF\xBB\xBF", {"F", "E", "QK"}), std::vector<std::string>{});
  // Nothing selected: the correctness findings are made and all dropped.
  EXPECT_EQ(lint("def f(x=[]):\n    return\n    x\n", {}), std::vector<std::string>{});
}

// Findings of the correctness checks at known places: QK105 and QK103 share
// the position of line 3.
constexpr std::string_view FINDINGS =
    "def f(a=[]):\n"  // 1:9 QK101
    "    return\n"
    "    (1,) is 1\n"     // 3:5 QK103, 3:5 QK105
    "d = {1: 1, 1: 2}\n"  // 4:12 QK102
    "try:\n"
    "    pass\n"
    "except:\n"  // 7:1 QK104 (and E722 of the style checks)
    "    pass\n";

// Selection matches by case-sensitive prefix. A prefix longer than any code, such as QK1011,
// selects nothing. An ignore prefix wins over a select prefix whatever their lengths: QK selected
// with Q ignored gives nothing. The expected lists are ordered by line, then column, then code, as
// 3:5 F632 before 3:5 QK103.
TEST(LintRoad, SelectionAndOrder) {
  struct Case {
    std::vector<std::string> select, ignore;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> all = {"1:9 QK101", "3:5 QK103", "3:5 QK105", "4:12 QK102", "7:1 QK104"};
  const Case cases[] = {
      {{"QK"}, {}, all},
      {{"Q"}, {}, all},
      {{"QK1"}, {}, all},
      {{"QK10"}, {"QK105"}, {"1:9 QK101", "3:5 QK103", "4:12 QK102", "7:1 QK104"}},
      {{"QK103", "QK104"}, {}, {"3:5 QK103", "7:1 QK104"}},
      {{"QK"}, {"QK1"}, {}},
      {{"QK"}, {"Q"}, {}},
      {{"QK1011"}, {}, {}},
      {{"qk"}, {}, {}},
      // The empty prefix selects every code, those of the pyflakes-like and style groups too.
      {{""}, {}, {"1:9 QK101", "3:5 F632", "3:5 QK103", "3:5 QK105", "4:12 F601", "4:12 QK102", "7:1 E722", "7:1 QK104"}},
      {{"QK"}, {""}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lint(FINDINGS, c.select, c.ignore), c.expected)
        << testing::PrintToString(c.select) << " / " << testing::PrintToString(c.ignore);
  }
}

// Line noqa comments match codes by prefix and without regard to case, as "qk1" shows. A code that
// does not cover the finding, even E722 on the same line, leaves QK104. A noqa on another line of
// the statement does nothing. The ruff file form with a code drops only that code. In the last
// case, QK103 lands at column 19, the left operand of is, after the 14 characters "s = '# noqa';
// ".
TEST(LintRoad, Suppression) {
  struct Case {
    std::string_view source;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"try:\n    pass\nexcept:  # noqa\n    pass\n", {}},
      {"try:\n    pass\nexcept:  # noqa: QK104\n    pass\n", {}},
      {"try:\n    pass\nexcept:  # noqa: qk1\n    pass\n", {}},
      {"try:\n    pass\nexcept:  # noqa: QK105\n    pass\n", {"3:1 QK104"}},
      {"try:\n    pass\nexcept:  # noqa: E722\n    pass\n", {"3:1 QK104"}},
      {"try:  # noqa\n    pass\nexcept:\n    pass\n", {"3:1 QK104"}},
      {"# flake8: noqa\ntry:\n    pass\nexcept:\n    pass\n", {}},
      {"# flake8: noqa: QK1\ntry:\n    pass\nexcept:\n    pass\nx = 1 is 1\n", {}},
      {"# ruff: noqa: QK103\ntry:\n    pass\nexcept:\n    pass\nx = 1 is 1\n", {"4:1 QK104"}},
      // Only comments suppress: the same text inside a string does not.
      {"s = '# noqa'; x = 1 is 1\n", {"1:19 QK103"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lint(c.source, {"QK"}), c.expected) << c.source;
}

// Columns count code points. With é (2 bytes), € (3 bytes) and 😀 (4 bytes), the operand sits at
// character 16, byte 22 and UTF-16 unit 17; the test expects 16.
TEST(LintRoad, ColumnsCountCharacters) {
  EXPECT_EQ(lint("s = 'é€😀'; x = 1 is 1\n", {"QK"}), std::vector<std::string>{"1:16 QK103"});
}

// The token list is wanted only when some selected, unignored code is a token check. The cases
// point to codes under E70 and F541: E ignoring E70 gives false, and F5 ignoring F541 gives false.
// A prefix longer than any code, or an empty select list, wants none. E70 minus E701 and E702
// still leaves a token code.
TEST(LintRoad, TokenGate) {
  struct Case {
    std::vector<std::string> select, ignore;
    bool wanted;
  };
  const Case cases[] = {
      {{"E7"}, {}, true},     {{"E"}, {"E70"}, false},   {{"F"}, {}, true},
      {{"F54"}, {}, true},    {{"F5"}, {"F541"}, false}, {{"E703"}, {}, true},
      {{"E7011"}, {}, false}, {{"QK", "E4"}, {}, false}, {{"E701"}, {"E7"}, false},
      {{}, {}, false},        {{""}, {}, true},          {{"E70"}, {"E701", "E702"}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wants_lint_tokens(lint_road_settings(c.select, c.ignore)), c.wanted)
        << testing::PrintToString(c.select) << " / " << testing::PrintToString(c.ignore);
  }
}

// The token list changes what the groups may read, never what the road finds.
TEST(LintRoad, TokenListDoesNotChangeFindings) {
  // The QK findings must not change when a token code is selected and then ignored, or when E701
  // and F541 are really selected. In the second run the non-QK lines are dropped but "none" is
  // kept, so "def f(:\n" compares as {"none"} on both sides.
  for (std::string_view source : {FINDINGS, std::string_view("x = 1; y = 2;\nif x: pass\nf'{x}'\n"),
                                  std::string_view("def f(:\n"), std::string_view("")}) {
    std::vector<std::string> plain = lint(source, {"QK"});
    EXPECT_EQ(lint(source, {"QK", "E70"}, {"E70"}), plain) << source;
    std::vector<std::string> with_tokens = lint(source, {"QK", "E701", "F541"});
    std::erase_if(with_tokens,
                  [](const std::string& s) { return !s.ends_with("none") && s.find(" QK") == s.npos; });
    EXPECT_EQ(with_tokens, plain) << source;
  }
}

// The pyflakes-like group reads the string annotations first and keeps its
// readings for the scope analysis: with both groups open, each finds what it
// finds alone.
TEST(LintRoad, StringAnnotationsReadOnceServeBothGroups) {
  // The string annotations cover undefined names, unparsable text, a lone surrogate escape,
  // Literal strings holding spaces, class-level forward references and repeated annotations.
  const std::string_view sources[] = {
      "x: 'Undefined'\ny: 'List[int'\nz: '\\ud800 x'\n",
      "from typing import Literal\n"
      "def f(a: 'Nope', b: Literal['a b'], c: 'Literal[\"c d\"]') -> ' int': pass\n",
      "class C:\n    a: 'C'\n    b: 'D'\n    def m(self) -> 'C | E': pass\n",
      "x: 'a b'\nx: 'a b'\ny: 'List[\"q\"]'\n",
  };
  for (std::string_view source : sources) {
    // F5, F6, F7 and F9 open only the pyflakes-like group, and F4 and F8 only the scope group (see
    // GroupGates). Their union, sorted, must equal the F run sorted. The non-empty check keeps the
    // comparison from passing on two empty lists.
    std::vector<std::string> alone = lint(source, {"F5", "F6", "F7", "F9"});
    const std::vector<std::string> scope = lint(source, {"F4", "F8"});
    alone.insert(alone.end(), scope.begin(), scope.end());
    std::sort(alone.begin(), alone.end());
    std::vector<std::string> both = lint(source, {"F"});
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, alone) << source;
    EXPECT_FALSE(both.empty()) << source;
  }
}

TEST(LintRoad, ImportUsePathTest) {
  struct Case {
    std::string_view path;
    bool skipped;
  };
  const Case cases[] = {
      {"__init__.py", true},
      {"pkg/__init__.py", true},
      {"pkg\\__init__.py", true},
      {"a.pyi", true},
      {"d/x.y.pyi", true},
      {"d\\x.pyi", true},
      {"pkg/__init__.py/", true},
      {"d/a.pyi/.", true},
      {".pyi", false},
      {"d/.pyi", false},
      {"__INIT__.py", false},
      {"a.PYI", false},
      {"a.pyi.py", false},
      {"a.py", false},
      {"", false},
      {"/", false},
      {"d/__init__.py/..", false},
      {"..", false},
      {"pyi", false},
      {"a.pyi.", false},
      {"x__init__.py", false},
      {"a..pyi", true},
  };
  for (const Case& c : cases) EXPECT_EQ(skips_import_uses(c.path), c.skipped) << c.path;
}

// QK201 and QK202 from the lexical report: the unresolved reads outside
// annotations and the imports nobody reads or exports, by path.
TEST(LintRoad, LexicalBindingChecks) {
  // The expected findings are os at 1:8 and loads at 3:18, both never read, and missing at 4:7,
  // never bound. The system import and the read of other are suppressed by noqa, and Later, read
  // only in an annotation, is not reported.
  constexpr std::string_view source =
      "import os\n"
      "import sys as system  # noqa: QK202\n"
      "from json import loads\n"
      "print(missing, system)\n"
      "def f(x: Later) -> None:\n"
      "    return other  # noqa\n";
  struct Case {
    std::vector<std::string> select;
    std::string_view path;
    std::vector<std::string> expected;
  };
  // __init__.py and .pyi paths lose QK202 but keep QK201; ".pyi" and "__INIT__.py" do not count as
  // either and keep both.
  const Case cases[] = {
      {{"QK2"}, "t.py", {"1:8 QK202", "3:18 QK202", "4:7 QK201"}},
      {{"QK201"}, "t.py", {"4:7 QK201"}},
      {{"QK202"}, "pkg/mod.py", {"1:8 QK202", "3:18 QK202"}},
      {{"QK2"}, "pkg/__init__.py", {"4:7 QK201"}},
      {{"QK2"}, "pkg\\stub.pyi", {"4:7 QK201"}},
      {{"QK2"}, ".pyi", {"1:8 QK202", "3:18 QK202", "4:7 QK201"}},
      {{"QK2"}, "pkg/__INIT__.py", {"1:8 QK202", "3:18 QK202", "4:7 QK201"}},
      {{"QK1"}, "t.py", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(lint(source, c.select, {}, c.path), c.expected) << c.path;
  // The messages name the read and the import.
  const Settings settings = lint_road_settings({"QK2"}, {});
  FileResult result;
  run_with_stack(ANALYSIS_STACK_BYTES,
                 [&] { result = lint_snapshot("t.py", "import os\nprint(nope)\n", settings); });
  ASSERT_TRUE(result && result->size() == 2);
  EXPECT_EQ((*result)[0].message, "Import 'os' has no lexical read; review exports and side effects.");
  EXPECT_EQ((*result)[1].message, "No lexical binding found for 'nope'; dynamic availability is unverified.");
}

// The road fixes the profile and the size limits; select and ignore are stored as given, prefixes
// unexpanded.
TEST(LintRoad, RoadSettings) {
  const Settings s = lint_road_settings({"F"}, {"F4"});
  EXPECT_EQ(s.profile, "standard");
  EXPECT_EQ(s.line_length, 79u);
  EXPECT_EQ(s.function_preferred_lines, 40u);
  EXPECT_EQ(s.function_max_lines, 50u);
  EXPECT_EQ(s.main_max_lines, 100u);
  EXPECT_EQ(s.select, std::vector<std::string>{"F"});
  EXPECT_EQ(s.ignore, std::vector<std::string>{"F4"});
}

// Each group opens when some selected, unignored code needs it. F401 opens only scope, and E701
// opens compound statements only when a token list exists. Ignoring E4 and E7 under E closes all
// three style-side groups. The positional {true, true, true, true, true} sets all five fields.
TEST(CompatPass, GroupGates) {
  struct Case {
    std::vector<std::string> select, ignore;
    bool tokens;
    CompatGroups open;
  };
  const Case cases[] = {
      {{"QK", "W", "E9", "C"}, {}, true, {}},
      {{"F"}, {}, true, {.pyflakes = true, .scope = true}},
      {{"F401"}, {}, false, {.scope = true}},
      {{"E701"}, {}, false, {}},
      {{"E701"}, {}, true, {.compound_statements = true}},
      {{"E711"}, {}, false, {.style = true}},
      {{"E4"}, {}, false, {.import_prelude = true, .style = true}},
      {{"E40"}, {"E401"}, false, {.import_prelude = true}},
      {{"E"}, {"E7", "E4"}, true, {}},
      {{"E"}, {}, true, {.compound_statements = true, .import_prelude = true, .style = true}},
      {{"F5", "F6", "F7", "F9"}, {}, false, {.pyflakes = true}},
      {{"F6"}, {"F60", "F63"}, false, {}},
      {{"F8"}, {}, false, {.scope = true}},
      {{""}, {}, true, {true, true, true, true, true}},
      {{"E7", "F"}, {"E70", "F5", "F6", "F7", "F9", "F4", "F8", "E71", "E72", "E73"}, true, {.style = true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open_compat_groups(lint_road_settings(c.select, c.ignore), c.tokens), c.open)
        << testing::PrintToString(c.select) << " / " << testing::PrintToString(c.ignore);
  }
}

}  // namespace
}  // namespace qm::test
