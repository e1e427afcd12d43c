#pragma once
// Rule selection and the output record of every road.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/settings.hpp"

namespace qm {

// Always reported, whatever the settings say.
inline constexpr std::array<std::string_view, 3> ALWAYS_SELECTED_CODES = {"QX000", "QX001", "QX002"};
// Reported only under the profile "strict".
inline constexpr std::array<std::string_view, 4> STRICT_ONLY_CODES = {"QX203", "QX205", "QX206", "QX207"};
// The codes of severity "error"; every other code is a warning.
inline constexpr std::array<std::string_view, 6> ERROR_CODES = {"QX000", "QX001", "QX002",
                                                                "QX101", "QX502", "QX503"};

// The message of the single diagnostic of a file whose bytes cannot be decoded.
inline constexpr std::string_view QX002_MESSAGE = "File is not UTF-8 or declares another encoding.";

enum class Severity : uint8_t { Error, Warning };

Severity severity_of(std::string_view code);
std::string_view severity_text(Severity severity);  // "error" or "warning"

// Whether a finding with this code is reported: the always-selected codes are;
// the strict-only codes need the profile "strict"; otherwise some select entry
// must be a byte prefix of the code and no ignore entry may be.
bool is_rule_selected(const Settings& settings, std::string_view code);

struct Diagnostic {
  std::string path;
  std::string code;
  std::string severity;  // "error" or "warning"
  uint64_t line = 0;     // 1-based
  uint64_t column = 0;   // 1-based, in characters
  std::string message;

  bool operator==(const Diagnostic&) const = default;
};

// Nothing for a file that does not compile (the file goes back to the Python
// package), otherwise its diagnostics.
using FileResult = std::optional<std::vector<Diagnostic>>;

// Copies the path and the code, takes the message over, and chooses the
// severity by the code.
Diagnostic make_diagnostic(std::string_view path, uint64_t line, uint64_t column, std::string_view code,
                           std::string message);

}  // namespace qm
