#include "engine/source/string_text.hpp"

#include "parser/literals/unicode.hpp"
#include "support/utf8.hpp"

namespace qm {

std::optional<std::string> docstring_text(const Expr& e) {
  auto* c = e.get_if<ast::Constant>();
  if (!c || !c->value.is_str()) return std::nullopt;
  // The constant's text is UTF-8 with lone surrogates in their three-byte form
  // (lead byte 0xED); those become U+FFFD, everything else is copied.
  const std::string_view text = c->value.str();
  if (text.find('\xED') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const DecodedChar d = utf8_char_at(text, i, Surrogates::Pass);
    if (d.cp >= 0xD800 && d.cp <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      out.append(text.substr(i, d.size));
    }
    i += d.size;
  }
  return out;
}

}  // namespace qm
