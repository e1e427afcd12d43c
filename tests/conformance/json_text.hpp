#pragma once
// JSON string literals for the conformance drivers' records.

#include <fmt/format.h>

#include <iterator>
#include <string>
#include <string_view>

namespace qm_conformance {

// Appends `s` as a JSON string: quote, backslash and the control characters
// escaped, every other byte (UTF-8 included) as it is.
inline void json_string(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace qm_conformance
