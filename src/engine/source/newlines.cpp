#include "engine/source/newlines.hpp"

namespace qm {

std::string normalize_newlines(std::string_view text) {
  // The runs between carriage returns are copied whole; a text without one is
  // copied as it is.
  std::size_t cr = text.find('\r');
  if (cr == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (cr != std::string_view::npos) {
    out.append(text, start, cr - start);
    out += '\n';
    start = cr + 1;
    if (start < text.size() && text[start] == '\n') ++start;
    cr = text.find('\r', start);
  }
  out.append(text, start);
  return out;
}

}  // namespace qm
