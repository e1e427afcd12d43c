#pragma once
// The builtin names a read may reach without any binding in the module, as a
// set built once from the embedded list (data/lexical_builtins.hpp), with the
// names that the running interpreter's version adds (data/tier_builtins.hpp).

#include <string_view>
#include <unordered_set>
#include <vector>

#include "data/tier_builtins.hpp"
#include "support/grammar_version.hpp"

namespace qm {

// Built on first use (safely from any thread), then read-only for the rest of
// the process.
struct LexicalBuiltins {
  const std::unordered_set<std::string_view>& names() const;
  bool contains(std::string_view name) const {
    return names().contains(name) ||
           is_builtin_added_by(GRAMMAR_MINOR_VERSION.load(std::memory_order_relaxed), name);
  }
};
inline constexpr LexicalBuiltins LEXICAL_BUILTINS{};

}  // namespace qm
