/*
 * Checks rule selection, diagnostic construction and severity against fixed tables.
 * is_rule_selected gets a profile, select prefixes and ignore prefixes, and each case lists codes
 * with the answer expected. make_diagnostic must fill every field, take the severity from the code
 * and keep its own copies of the path and code.
 */
#include "engine/source/diagnostic.hpp"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Builds Settings from the three fields that the selection cases vary.
Settings settings(std::string profile, std::vector<std::string> select, std::vector<std::string> ignore) {
  Settings s;
  s.profile = std::move(profile);
  s.select = std::move(select);
  s.ignore = std::move(ignore);
  return s;
}

TEST(Selection, IsRuleSelected) {
  struct Case {
    Settings settings;
    std::vector<std::pair<std::string_view, bool>> codes;
  };
  // Rules pinned here: only the exact profile "strict" (case and a trailing space count) enables
  // QX203, QX205, QX206 and QX207. Select and ignore match by case-sensitive prefix, and ""
  // matches every code. QX000 to QX002 stay selected under an empty select and survive ignores of
  // "QX" and "", yet "QX0" ignores QX003, QX00 and QX0001.
  const Case cases[] = {
      {settings("standard", {"QX"}, {}),
       {{"QX101", true}, {"QX205", false}, {"QX203", false}, {"QX206", false}, {"QX207", false},
        {"QX204", true}, {"E501", false}}},
      {settings("strict", {"QX"}, {}), {{"QX205", true}, {"QX203", true}, {"QX101", true}}},
      {settings("standard", {}, {}), {{"QX000", true}, {"QX001", true}, {"QX002", true}, {"QX101", false}}},
      {settings("standard", {"QX"}, {"QX1"}), {{"QX101", false}, {"QX201", true}}},
      {settings("standard", {"QX"}, {"QX"}), {{"QX001", true}, {"QX000", true}, {"QX201", false}}},
      {settings("Strict", {"QX2"}, {}),
       {{"QX203", false}, {"QX205", false}, {"QX206", false}, {"QX207", false}, {"QX201", true}}},
      {settings("strict ", {"QX2"}, {}), {{"QX205", false}}},
      {settings("strict", {"QX2"}, {"QX205"}), {{"QX205", false}, {"QX206", true}}},
      {settings("standard", {"E5"}, {}), {{"E501", true}, {"E711", false}}},
      {settings("standard", {"E501X"}, {}), {{"E501", false}}},
      {settings("standard", {"qx"}, {}), {{"QX101", false}, {"QX002", true}}},
      {settings("standard", {""}, {}), {{"F401", true}, {"QK101", true}, {"QX205", false}}},
      {settings("standard", {"F"}, {""}), {{"F401", false}, {"QX000", true}}},
      {settings("standard", {"E501"}, {"E"}), {{"E501", false}}},  // ignore wins over a longer select
      {settings("standard", {"E", "F4"}, {"F40"}), {{"F401", false}, {"F411", true}, {"E1", true}}},
      {settings("standard", {"QX0"}, {"QX0"}), {{"QX003", false}, {"QX00", false}, {"QX0001", false}}},
  };
  for (const auto& c : cases) {
    for (const auto& [code, want] : c.codes) {
      // Naming the profile and code makes a failure point at its case.
      EXPECT_EQ(is_rule_selected(c.settings, code), want) << c.settings.profile << " " << code;
    }
  }
}

TEST(Selection, SeverityAndDiagnostic) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"QX000", "error"},   {"QX001", "error"},  {"QX002", "error"},   {"QX101", "error"},
      {"QX502", "error"},   {"QX503", "error"},  {"QX501", "warning"}, {"E501", "warning"},
      {"QK101", "warning"}, {"QX50", "warning"}, {"QX5022", "warning"}, {"qx502", "warning"},
  };
  for (const auto& [code, severity] : cases) {
    // Severity follows the exact code: QX000 to QX002, QX101, QX502 and QX503 are errors, while
    // QX50, QX5022 and qx502 fall back to warning.
    const Diagnostic d = make_diagnostic("pkg/m.py", 3, 7, code, "a message");
    EXPECT_EQ(d, (Diagnostic{"pkg/m.py", std::string(code), std::string(severity), 3, 7, "a message"}));
  }
  EXPECT_EQ(severity_of("QX502"), Severity::Error);
  EXPECT_EQ(severity_text(Severity::Warning), "warning");
}

TEST(Selection, DiagnosticOwnsItsTexts) {
  std::string path = "a.py", code = "QX101";
  const Diagnostic d = make_diagnostic(path, 1, 1, code, "m");
  // Changing the caller's strings after the call must not reach the diagnostic, so it holds its
  // own path and code.
  path[0] = 'b';
  code[0] = 'Z';
  EXPECT_EQ(d.path, "a.py");
  EXPECT_EQ(d.code, "QX101");
}

}  // namespace
}  // namespace qm
