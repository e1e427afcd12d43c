#pragma once
// The name test shared by the suffix rules (QX203, QX206, QX207).

#include <string_view>

namespace qm {

// Whether the name ends with "_" followed by the type word (bytes, case-sensitive).
inline bool has_type_suffix(std::string_view name, std::string_view word) {
  return name.size() > word.size() && name.ends_with(word) && name[name.size() - word.size() - 1] == '_';
}

}  // namespace qm
