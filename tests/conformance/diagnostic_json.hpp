#pragma once
// The JSON form of a list of diagnostics in the drivers' records:
// [[path, line, column, code, severity, message], ...].

#include <fmt/format.h>

#include <iterator>
#include <string>
#include <vector>

#include "engine/source/diagnostic.hpp"
#include "json_text.hpp"

namespace qm_conformance {

inline void json_diagnostics(std::string& out, const std::vector<qm::Diagnostic>& diagnostics) {
  out += '[';
  bool first = true;
  for (const qm::Diagnostic& d : diagnostics) {
    if (!first) out += ", ";
    first = false;
    out += '[';
    json_string(out, d.path);
    fmt::format_to(std::back_inserter(out), ", {}, {}, ", d.line, d.column);
    json_string(out, d.code);
    out += ", ";
    json_string(out, d.severity);
    out += ", ";
    json_string(out, d.message);
    out += ']';
  }
  out += ']';
}

}  // namespace qm_conformance
