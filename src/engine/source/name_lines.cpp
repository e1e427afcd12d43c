/*
 * Splits text at LF into views of its lines, drops one trailing CR from each, and skips lines left
 * empty, a lone CR included.
 */
#include "engine/source/name_lines.hpp"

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

}  // namespace qm
