#include "engine/notebook/json_reader.hpp"

#include <algorithm>

#include "parser/literals/constant_repr.hpp"
#include "parser/literals/unicode.hpp"
#include "support/ascii.hpp"
#include "support/utf8.hpp"

namespace qm {

namespace {

std::unexpected<JsonError> fail_at(const NotebookJsonParser& parser, std::string_view message,
                                   std::size_t position) {
  return std::unexpected(json_error_text(parser.text, message, position));
}

bool has_word_at(std::string_view text, std::size_t pos, std::string_view word) {
  return text.substr(pos).starts_with(word);
}

bool is_digit_at(std::string_view text, std::size_t pos) {
  return pos < text.size() && is_ascii_digit(static_cast<unsigned char>(text[pos]));
}

// The character after a backslash that starts no escape, between apostrophes;
// one that is not printable in Python's escaped form ('\x01').
std::string escape_char_text(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return "''";
  const char32_t cp = utf8_char_at(text, pos).cp;
  std::string out;
  if (is_printable(cp)) {
    out += '\'';
    append_utf8(out, cp);
    out += '\'';
  } else {
    python_str_repr(out, std::u32string_view(&cp, 1));
  }
  return out;
}

// A number as Python's json module reads one: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]+)?
std::expected<JsonValue, JsonError> parse_number(NotebookJsonParser& parser) {
  const std::string_view text = parser.text;
  const std::size_t start = parser.pos;
  std::size_t p = start;
  if (text[p] == '-') ++p;
  if (p < text.size() && text[p] == '0') {
    ++p;
  } else if (is_digit_at(text, p)) {
    while (is_digit_at(text, p)) ++p;
  } else {
    return fail_at(parser, "Expecting value", start);
  }
  if (p < text.size() && text[p] == '.' && is_digit_at(text, p + 1)) {
    p += 2;
    while (is_digit_at(text, p)) ++p;
  }
  if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
    std::size_t q = p + 1;
    if (q < text.size() && (text[q] == '+' || text[q] == '-')) ++q;
    if (is_digit_at(text, q)) {
      while (is_digit_at(text, q)) ++q;
      p = q;
    }
  }
  parser.pos = p;
  JsonValue value;
  value.kind = JsonKind::Number;
  value.text = std::string(text.substr(start, p - start));
  return value;
}

// Counts one more open array or object for as long as it is being read.
class DepthGuard {
 public:
  explicit DepthGuard(NotebookJsonParser& parser) : parser_(parser) { ++parser_.depth; }
  ~DepthGuard() { --parser_.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  NotebookJsonParser& parser_;
};

bool is_at(const NotebookJsonParser& parser, char c) {
  return parser.pos < parser.text.size() && parser.text[parser.pos] == c;
}

// Steps past the opening bracket of an array or object (one level deeper than
// the bound is refused there) and the white space after it; gives true when
// the closing bracket `close` follows at once, and steps past it too.
std::expected<bool, JsonError> open_container(NotebookJsonParser& parser, char close) {
  if (parser.depth >= MAX_JSON_DEPTH) return fail_at(parser, "Notebook JSON nests too deeply", parser.pos);
  ++parser.pos;
  parser.skip_white_space();
  if (!is_at(parser, close)) return false;
  ++parser.pos;
  return true;
}

// After an element or member value: a comma (and the white space after it)
// gives false, the closing bracket `close` gives true; both are stepped past.
std::expected<bool, JsonError> after_item(NotebookJsonParser& parser, char close) {
  parser.skip_white_space();
  if (is_at(parser, ',')) {
    ++parser.pos;
    parser.skip_white_space();
    return false;
  }
  if (!is_at(parser, close)) return fail_at(parser, "Expecting ',' delimiter", parser.pos);
  ++parser.pos;
  return true;
}

std::expected<JsonValue, JsonError> parse_array(NotebookJsonParser& parser, std::vector<JsonPathStep>& path) {
  JsonValue array;
  array.kind = JsonKind::Array;
  auto closed = open_container(parser, ']');
  DepthGuard guard(parser);
  while (closed && !*closed) {
    path.emplace_back(uint64_t{array.elements.size()});
    auto element = parse_json_value(parser, path);
    path.pop_back();
    if (!element) return std::unexpected(std::move(element.error()));
    array.elements.push_back(std::move(*element));
    closed = after_item(parser, ']');
  }
  if (!closed) return std::unexpected(std::move(closed.error()));
  return array;
}

bool has_duplicate_keys(const std::vector<JsonMember>& members) {
  std::vector<std::string_view> keys;
  keys.reserve(members.size());
  for (const JsonMember& m : members) keys.emplace_back(m.key);
  std::sort(keys.begin(), keys.end());
  return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

std::expected<JsonValue, JsonError> parse_object(NotebookJsonParser& parser,
                                                 std::vector<JsonPathStep>& path) {
  JsonValue object;
  object.kind = JsonKind::Object;
  auto closed = open_container(parser, '}');
  DepthGuard guard(parser);
  while (closed && !*closed) {
    if (!is_at(parser, '"')) {
      return fail_at(parser, "Expecting property name enclosed in double quotes", parser.pos);
    }
    auto key = parse_json_string(parser);
    if (!key) return std::unexpected(std::move(key.error()));
    parser.skip_white_space();
    if (!is_at(parser, ':')) return fail_at(parser, "Expecting ':' delimiter", parser.pos);
    ++parser.pos;
    parser.skip_white_space();
    path.emplace_back(std::string_view(*key));
    auto value = parse_json_value(parser, path);
    path.pop_back();
    if (!value) return std::unexpected(std::move(value.error()));
    object.members.push_back(JsonMember{std::move(*key), std::move(*value)});
    closed = after_item(parser, '}');
  }
  if (!closed) return std::unexpected(std::move(closed.error()));
  if (has_duplicate_keys(object.members)) {
    return std::unexpected(JsonError("Notebook contains duplicate JSON keys"));
  }
  return object;
}

// Whether `path` is that of a cell's source: "cells", an index, "source".
bool is_cell_source_path(const std::vector<JsonPathStep>& path) {
  if (path.size() != 3) return false;
  const auto* cells = std::get_if<std::string_view>(&path[0]);
  const auto* source = std::get_if<std::string_view>(&path[2]);
  return cells != nullptr && *cells == "cells" && std::holds_alternative<uint64_t>(path[1]) &&
         source != nullptr && *source == "source";
}

std::expected<JsonValue, JsonError> parse_constant_word(NotebookJsonParser& parser) {
  static constexpr struct {
    std::string_view word;
    JsonKind kind;
    bool flag;
  } WORDS[] = {
      {"true", JsonKind::Bool, true}, {"false", JsonKind::Bool, false}, {"null", JsonKind::Null, false}};
  for (const auto& w : WORDS) {
    if (has_word_at(parser.text, parser.pos, w.word)) {
      parser.pos += w.word.size();
      JsonValue value;
      value.kind = w.kind;
      value.flag = w.flag;
      return value;
    }
  }
  return fail_at(parser, "Expecting value", parser.pos);
}

std::expected<JsonValue, JsonError> parse_value_here(NotebookJsonParser& parser,
                                                     std::vector<JsonPathStep>& path) {
  const std::string_view text = parser.text;
  const std::size_t pos = parser.pos;
  if (pos >= text.size()) return fail_at(parser, "Expecting value", pos);
  switch (text[pos]) {
    case '"': {
      auto string = parse_json_string(parser);
      if (!string) return std::unexpected(std::move(string.error()));
      JsonValue value;
      value.kind = JsonKind::String;
      value.text = std::move(*string);
      return value;
    }
    case '-':
      if (has_word_at(text, pos, "-Infinity")) {
        return std::unexpected(JsonError("Unsupported notebook JSON constant: -Infinity"));
      }
      return parse_number(parser);
    case 'I':
      if (has_word_at(text, pos, "Infinity")) {
        return std::unexpected(JsonError("Unsupported notebook JSON constant: Infinity"));
      }
      return fail_at(parser, "Expecting value", pos);
    case 'N':
      if (has_word_at(text, pos, "NaN"))
        return std::unexpected(JsonError("Unsupported notebook JSON constant: NaN"));
      return fail_at(parser, "Expecting value", pos);
    case 't':
    case 'f':
    case 'n':
      return parse_constant_word(parser);
    case '[':
      return parse_array(parser, path);
    case '{':
      return parse_object(parser, path);
    default:
      if (is_digit_at(text, pos)) return parse_number(parser);
      return fail_at(parser, "Expecting value", pos);
  }
}

}  // namespace

NotebookJsonParser::NotebookJsonParser(std::string_view input) : text(input) { skip_white_space(); }

void NotebookJsonParser::skip_white_space() {
  while (pos < text.size() &&
         (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r')) {
    ++pos;
  }
}

std::expected<JsonValue, JsonError> parse_json_value(NotebookJsonParser& parser,
                                                     std::vector<JsonPathStep>& path) {
  const std::size_t start = parser.pos;
  auto value = parse_value_here(parser, path);
  if (value && is_cell_source_path(path)) {
    parser.spans.push_back(SourceSpan{std::get<uint64_t>(path[1]), start, parser.pos});
  }
  return value;
}

std::expected<uint16_t, JsonError> parse_unicode_escape(std::string_view text, std::size_t offset) {
  unsigned value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int digit =
        offset + i < text.size() ? hex_digit_value(static_cast<unsigned char>(text[offset + i])) : -1;
    if (digit < 0) return std::unexpected(json_error_text(text, "Invalid \\uXXXX escape", offset - 1));
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<uint16_t>(value);
}

std::expected<std::string, JsonError> parse_json_string(NotebookJsonParser& parser) {
  const std::string_view text = parser.text;
  const std::size_t quote = parser.pos;
  std::size_t p = quote + 1;
  std::string out;
  for (;;) {
    const std::size_t run = p;
    while (p < text.size() && text[p] != '"' && text[p] != '\\') {
      if (static_cast<unsigned char>(text[p]) < 0x20)
        return fail_at(parser, "Invalid control character at", p);
      ++p;
    }
    out.append(text.substr(run, p - run));
    if (p >= text.size()) return fail_at(parser, "Unterminated string starting at", quote);
    if (text[p] == '"') {
      parser.pos = p + 1;
      return out;
    }
    const std::size_t backslash = p;
    const char escape = backslash + 1 < text.size() ? text[backslash + 1] : '\0';
    p = backslash + 2;
    switch (escape) {
      case '"':
        out += '"';
        continue;
      case '\\':
        out += '\\';
        continue;
      case '/':
        out += '/';
        continue;
      case 'b':
        out += '\b';
        continue;
      case 'f':
        out += '\f';
        continue;
      case 'n':
        out += '\n';
        continue;
      case 'r':
        out += '\r';
        continue;
      case 't':
        out += '\t';
        continue;
      case 'u':
        break;
      default:
        return fail_at(parser, "Invalid \\escape: " + escape_char_text(text, backslash + 1), backslash);
    }
    auto unit = parse_unicode_escape(text, p);
    if (!unit) return std::unexpected(std::move(unit.error()));
    p += 4;
    char32_t cp = *unit;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // A high surrogate combines with a low one escaped right after it; alone
      // it stands for U+FFFD, and what follows is read on its own.
      std::expected<uint16_t, JsonError> low = std::unexpected(JsonError());
      if (p + 1 < text.size() && text[p] == '\\' && text[p + 1] == 'u')
        low = parse_unicode_escape(text, p + 2);
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
        p += 6;
      } else {
        cp = 0xFFFD;
      }
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    append_utf8(out, cp);
  }
}

std::string json_error_text(std::string_view text, std::string_view message, std::size_t position) {
  const std::string_view before = text.substr(0, std::min(position, text.size()));
  const std::size_t chars = count_utf8_chars(before);
  const std::size_t last_newline = before.rfind('\n');
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t column = last_newline == std::string_view::npos
                                 ? chars + 1
                                 : count_utf8_chars(before.substr(last_newline + 1)) + 1;
  std::string out(message);
  out += ": line " + std::to_string(line) + " column " + std::to_string(column) + " (char " +
         std::to_string(chars) + ")";
  return out;
}

std::expected<JsonDocument, JsonError> read_json_document(std::string_view text) {
  NotebookJsonParser parser(text);
  std::vector<JsonPathStep> path;
  auto root = parse_json_value(parser, path);
  if (!root) return std::unexpected(std::move(root.error()));
  parser.skip_white_space();
  if (parser.pos < text.size()) return fail_at(parser, "Extra data", parser.pos);
  return JsonDocument{std::move(*root), std::move(parser.spans)};
}

}  // namespace qm
