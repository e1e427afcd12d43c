#include "engine/lexical/lexical_builtins.hpp"

#include "data/lexical_builtins.hpp"
#include "engine/source/name_lines.hpp"

namespace qm {

const std::unordered_set<std::string_view>& LexicalBuiltins::names() const {
  // The names view the embedded text, which lives as long as the process.
  static const std::unordered_set<std::string_view>* const set = [] {
    const auto lines = name_lines(LEXICAL_BUILTINS_TEXT);
    return new std::unordered_set<std::string_view>(lines.begin(), lines.end());
  }();
  return *set;
}

}  // namespace qm
