#pragma once
// The test drivers' inputs: whole files, and bundles of sources (records of
// "<byte length> <name>\n" followed by that many bytes).

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::test {

inline bool read_file(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  out = std::move(ss).str();
  return true;
}

// Appends (name, source) of each record of the bundle's bytes; false when the
// bytes are not a well-formed bundle.
inline bool parse_bundle(const std::string& data, std::vector<std::pair<std::string, std::string>>& records) {
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t eol = data.find('\n', i);
    if (eol == std::string::npos) return false;
    std::string_view header(data.data() + i, eol - i);
    std::size_t space = header.find(' ');
    if (space == std::string_view::npos) return false;
    std::size_t len = std::stoull(std::string(header.substr(0, space)));
    if (eol + 1 + len > data.size()) return false;
    records.emplace_back(std::string(header.substr(space + 1)), data.substr(eol + 1, len));
    i = eol + 1 + len;
  }
  return true;
}

}  // namespace qm::test
