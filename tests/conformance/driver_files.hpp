#pragma once
// What the file drivers (check_dump, lint_dump) share: reading a file whole
// and reading a list of paths, one per line.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qm_conformance {

inline bool read_file(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  if (f.bad()) return false;
  out = std::move(ss).str();
  return true;
}

// Appends the non-empty lines of the list file to `paths`; false (with the
// driver's message on standard error) when the list cannot be read.
inline bool read_path_list(const char* driver, const std::string& list, std::vector<std::string>& paths) {
  std::ifstream f(list);
  if (!f) {
    std::fprintf(stderr, "%s: cannot read the list %s\n", driver, list.c_str());
    return false;
  }
  for (std::string line; std::getline(f, line);) {
    if (!line.empty()) paths.push_back(line);
  }
  return true;
}

}  // namespace qm_conformance
