/*
 * Maps a code to its severity and decides whether a code is reported under the settings. Both use
 * linear scans of the header's small code arrays. Selection tests the fixed lists before the
 * settings' prefix lists.
 */
#include "engine/source/diagnostic.hpp"

#include <algorithm>

namespace qm {

namespace {

template <std::size_t N>
bool holds(const std::array<std::string_view, N>& codes, std::string_view code) {
  return std::ranges::find(codes, code) != codes.end();
}

// An empty prefix list matches no code, so an empty select list reports only the always-selected
// codes.
bool some_prefix_of(const std::vector<std::string>& prefixes, std::string_view code) {
  return std::ranges::any_of(prefixes, [&](const std::string& p) { return code.starts_with(p); });
}

}  // namespace

Severity severity_of(std::string_view code) {
  return holds(ERROR_CODES, code) ? Severity::Error : Severity::Warning;
}

std::string_view severity_text(Severity severity) {
  return severity == Severity::Error ? "error" : "warning";
}

bool is_rule_selected(const Settings& settings, std::string_view code) {
  if (holds(ALWAYS_SELECTED_CODES, code)) return true;
  // A strict-only code is refused under any other profile before the select list is read, so no
  // select entry can bring it back.
  if (holds(STRICT_ONLY_CODES, code) && settings.profile != "strict") return false;
  return some_prefix_of(settings.select, code) && !some_prefix_of(settings.ignore, code);
}

Diagnostic make_diagnostic(std::string_view path, uint64_t line, uint64_t column, std::string_view code,
                           std::string message) {
  return Diagnostic{std::string(path), std::string(code), std::string(severity_text(severity_of(code))),
                    line,              column,            std::move(message)};
}

}  // namespace qm
