#pragma once
// The values of a notebook's JSON text as the notebook reader builds them, their
// equality, and the writer of one JSON string literal that the splicing of
// changed cell sources uses.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

enum class JsonKind : uint8_t { Null, Bool, Number, String, Array, Object };

struct JsonMember;

// One value; only the payload of its kind is set. A Number keeps its source text
// exactly as written (never converted), so 4 and 4.0 stay different values.
struct JsonValue {
  JsonKind kind = JsonKind::Null;
  bool flag = false;                // Bool
  std::string text;                 // Number: source text; String: decoded UTF-8 text
  // String: an escaped lone surrogate, which UTF-8 cannot hold, stands in
  // `text` as U+FFFD, so the text is not the string's own.
  bool replaced_surrogate = false;
  std::vector<JsonValue> elements;  // Array
  std::vector<JsonMember> members;  // Object, in document order

  // The value of the first member whose key is `key`; null when this is not an
  // Object or it has no such member.
  const JsonValue* member(std::string_view key) const;
};

struct JsonMember {
  std::string key;
  JsonValue value;
};

// Same kind and same payload: texts byte for byte, arrays element by element,
// objects member by member in document order.
bool json_values_equal(const JsonValue& a, const JsonValue& b);

// Appends `text` (UTF-8) as one JSON string literal: quote, backslash and the
// control characters escaped (the short forms where JSON has them, else \u00xx
// in lower-case hexadecimal), everything else as its own bytes.
void write_json_string(std::string& out, std::string_view text);

}  // namespace qm
