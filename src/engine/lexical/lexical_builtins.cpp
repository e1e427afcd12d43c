#include "engine/lexical/lexical_builtins.hpp"

#include "data/lexical_builtins.hpp"

namespace qm {

std::vector<std::string_view> name_lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

const std::unordered_set<std::string_view>& LexicalBuiltins::names() const {
  // The names view the embedded text, which lives as long as the process.
  static const std::unordered_set<std::string_view>* const set = [] {
    const auto lines = name_lines(LEXICAL_BUILTINS_TEXT);
    return new std::unordered_set<std::string_view>(lines.begin(), lines.end());
  }();
  return *set;
}

}  // namespace qm
