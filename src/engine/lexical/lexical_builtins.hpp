#pragma once
// The builtin names a read may reach without any binding in the module, as a
// set built once from the embedded list (data/lexical_builtins.hpp).

#include <string_view>
#include <unordered_set>
#include <vector>

namespace qm {

// Built on first use (safely from any thread), then read-only for the rest of
// the process.
struct LexicalBuiltins {
  const std::unordered_set<std::string_view>& names() const;
  bool contains(std::string_view name) const { return names().contains(name); }
};
inline constexpr LexicalBuiltins LEXICAL_BUILTINS{};

}  // namespace qm
