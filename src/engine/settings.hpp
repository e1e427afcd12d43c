#pragma once
// The options of one checking call, read from the Python `Settings` object (in
// this field order, with no defaults) or built by the lint road itself.

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

struct Settings {
  std::string profile;  // "strict" enables the strict-profile rules
  uint64_t line_length = 0;
  uint64_t function_preferred_lines = 0;
  uint64_t function_max_lines = 0;
  uint64_t main_max_lines = 0;
  std::vector<std::string> select;  // code prefixes
  std::vector<std::string> ignore;  // code prefixes
};

}  // namespace qm
