/*
 * Implements the lookup of members, structural equality and the writing of one string literal for
 * the notebook's JSON values. Numbers compare by source text and objects compare member by member
 * in order, so reordered keys or numbers written differently are unequal. write_json_string works
 * byte by byte, so UTF-8 beyond ASCII is copied unchanged.
 */
#include "engine/notebook/json_value.hpp"

namespace qm {

// A linear scan where the first match wins; the reader refuses duplicate keys anyway.
const JsonValue* JsonValue::member(std::string_view key) const {
  if (kind != JsonKind::Object) return nullptr;
  for (const JsonMember& m : members) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

bool json_values_equal(const JsonValue& a, const JsonValue& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case JsonKind::Null:
      return true;
    case JsonKind::Bool:
      return a.flag == b.flag;
    case JsonKind::Number:
    case JsonKind::String:
      // replaced_surrogate is not compared, so strings count as equal by their decoded text alone.
      return a.text == b.text;
    case JsonKind::Array:
      if (a.elements.size() != b.elements.size()) return false;
      for (std::size_t i = 0; i < a.elements.size(); ++i) {
        if (!json_values_equal(a.elements[i], b.elements[i])) return false;
      }
      return true;
    case JsonKind::Object:
      if (a.members.size() != b.members.size()) return false;
      for (std::size_t i = 0; i < a.members.size(); ++i) {
        if (a.members[i].key != b.members[i].key) return false;
        if (!json_values_equal(a.members[i].value, b.members[i].value)) return false;
      }
      return true;
  }
  // Reached only for a kind value outside the enumerators.
  return false;
}

void write_json_string(std::string& out, std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The switch is on the char, but the range test uses the unsigned byte, so bytes of 0x80 and
    // above are copied, not escaped.
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += HEX[byte >> 4];
          out += HEX[byte & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace qm
