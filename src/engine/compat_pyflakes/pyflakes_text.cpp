/*
 * Turns string constants into the code points the checks compare, and code points into the quoted
 * and sorted texts their messages show.
 */
#include "engine/compat_pyflakes/pyflakes_text.hpp"

#include <algorithm>

#include "parser/ast/key_text.hpp"
#include "parser/literals/unicode.hpp"

namespace qm {

std::u32string checked_str_code_points(const ConstantValue& value) {
  std::u32string out = str_constant_code_points(value);
  for (char32_t& c : out)
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  return out;
}

std::optional<std::u32string> string_constant_text(const Expr& e) {
  const auto* c = e.get_if<ast::Constant>();
  if (c == nullptr || !c->value.is_str()) return std::nullopt;
  return checked_str_code_points(c->value);
}

std::string utf8_of(std::u32string_view code_points) { return code_points_to_utf8(code_points); }

std::string quoted_text(std::u32string_view code_points) {
  const bool has_apostrophe = code_points.find(U'\'') != std::u32string_view::npos;
  const bool has_double = code_points.find(U'"') != std::u32string_view::npos;
  // For example, it's becomes "it's", while a'b"c holds both quotes and becomes 'a\'b"c'.
  const char quote = has_apostrophe && !has_double ? '"' : '\'';
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out(1, quote);
  for (const char32_t c : code_points) {
    switch (c) {
      case U'\t': out += "\\t"; continue;
      case U'\n': out += "\\n"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\\': out += "\\\\"; continue;
      default: break;
    }
    // Only the enclosing quote is escaped; the other quote character is written as itself.
    if (c == static_cast<char32_t>(quote)) {
      out += '\\';
      out += quote;
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      // For example, U+001B becomes \x1b.
      out += HEX[c >> 4];
      out += HEX[c & 0xF];
    } else {
      append_utf8(out, c);
    }
  }
  out += quote;
  return out;
}

std::string sorted_joined(std::vector<std::u32string> texts) {
  // std::u32string compares char32_t values, so the order is by code point. Duplicates are kept.
  std::sort(texts.begin(), texts.end());
  std::string out;
  for (const std::u32string& t : texts) {
    if (!out.empty()) out += ", ";
    out += utf8_of(t);
  }
  return out;
}

}  // namespace qm
