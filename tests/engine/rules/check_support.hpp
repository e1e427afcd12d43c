#pragma once
// Helpers of the rule tests: run the check road on a text and write each
// finding as "line:column CODE message", in the road's order.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/road/check_road.hpp"

namespace qm::test {

// The standard profile's limits with only the given code prefixes selected.
inline Settings settings_for(std::vector<std::string> select, std::string profile = "standard") {
  return Settings{std::move(profile), 79, 40, 50, 100, std::move(select), {}};
}

inline std::vector<std::string> findings(std::string_view source, const Settings& settings) {
  const CheckResult result = check_file_rules("t.py", source, settings);
  std::vector<std::string> out;
  if (!result) {
    out.push_back("failure " + std::to_string(result.error().line) + ":" +
                  std::to_string(result.error().column) + " " + result.error().message);
    return out;
  }
  for (const Diagnostic& d : *result) {
    out.push_back(std::to_string(d.line) + ":" + std::to_string(d.column) + " " + d.code + " " + d.message);
  }
  return out;
}

struct RuleCase {
  std::string_view source;
  std::vector<std::string> expected;
};

// Runs every case with the settings and compares the findings.
inline void expect_findings(const std::vector<RuleCase>& cases, const Settings& settings) {
  for (const RuleCase& c : cases) {
    EXPECT_EQ(findings(c.source, settings), c.expected) << "source:\n" << c.source;
  }
}

}  // namespace qm::test
