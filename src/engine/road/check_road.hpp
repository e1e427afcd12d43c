#pragma once
// The check road of one file: its bytes to the sorted QX diagnostics, or the
// refusal that hands the file back to the Python package.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/rules/rule_context.hpp"
#include "engine/settings.hpp"
#include "engine/source/diagnostic.hpp"
#include "engine/source/front_end.hpp"

namespace qm {

inline constexpr std::string_view QX000_MESSAGE = "Internal error in the Tern engine. Please report it.";

// The diagnostics, or the front end's refusal of the file.
using CheckResult = std::expected<std::vector<Diagnostic>, CompileFailure>;

// The whole road for one file with the rule groups of RULE_GROUPS. Never fails
// for any content; an internal failure in the facts or the rule groups gives the
// single QX000 diagnostic (its report written to standard error), one anywhere
// else leaves the call.
CheckResult check_file_rules(std::string_view path, std::string_view raw, const Settings& settings);

// The same road with another table of rule groups (for tests).
CheckResult check_file_rules_with(std::string_view path, std::string_view raw, const Settings& settings,
                                  std::span<const RuleGroup> groups);

}  // namespace qm
