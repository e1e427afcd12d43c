#pragma once
// The lint road of one snapshot: its bytes to the sorted F, E and QK
// diagnostics, or nothing when the file does not compile (the caller then takes
// the interpreter's own refusal).
//
//   Settings s = lint_road_settings({"F", "E4", "E7", "QK"}, {});
//   FileResult r = lint_snapshot({"pkg/mod.py", bytes}, s);
//
// Every pass recurses over the tree: run it on an analysis thread
// (run_with_stack with ANALYSIS_STACK_BYTES) or a pool worker. An internal
// failure in any pass leaves the call.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/settings.hpp"
#include "engine/source/diagnostic.hpp"

namespace qm {

// One input of a lint batch: the path (only its text is used) and the raw bytes.
struct Snapshot {
  std::string path;
  std::string bytes;
};

inline constexpr std::string_view QK201_MESSAGE =
    "No lexical binding found for '{}'; dynamic availability is unverified.";
inline constexpr std::string_view QK202_MESSAGE =
    "Import '{}' has no lexical read; review exports and side effects.";

// The settings of a lint call: the standard profile with the call's select and
// ignore lists.
Settings lint_road_settings(std::vector<std::string> select, std::vector<std::string> ignore);

// Whether the token list is built: one of E701, E702, E703 and F541 is
// selected.
bool wants_lint_tokens(const Settings& settings);

// Whether QK202 is never reported for the file: its last path component
// (after the last slash or backslash) is "__init__.py" or has the extension
// "pyi".
bool skips_import_uses(std::string_view path);

FileResult lint_snapshot(std::string_view path, std::string_view raw, const Settings& settings);
inline FileResult lint_snapshot(const Snapshot& snapshot, const Settings& settings) {
  return lint_snapshot(snapshot.path, snapshot.bytes, settings);
}

}  // namespace qm
