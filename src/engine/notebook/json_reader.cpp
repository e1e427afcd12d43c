/*
 * Reads a notebook's JSON text by recursive descent. read_json_document builds a parser over the
 * text, and read_value picks an array, an object or a scalar by the next byte. When a value
 * finishes and its path is "cells", an index, "source", its byte span is recorded in the parser. A
 * helper that fails leaves its text in the parser's error field and returns false, and
 * parse_json_value turns that into the error result. The path vector grows and shrinks with
 * nesting, and its key steps are views of keys in members still being read.
 */
#include "engine/notebook/json_reader.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "parser/literals/constant_repr.hpp"
#include "parser/literals/unicode.hpp"
#include "support/ascii.hpp"
#include "support/utf8.hpp"

namespace qm {

namespace {

// True when the bytes from `pos` begin with `word`; callers pass only positions inside the text,
// since substr throws past its end.
bool has_word_at(std::string_view text, std::size_t pos, std::string_view word) {
  return text.substr(pos).starts_with(word);
}

// False past the end, so the digit scans stop at the end of the text with no separate bound check.
bool is_digit_at(std::string_view text, std::size_t pos) {
  return pos < text.size() && is_ascii_digit(static_cast<unsigned char>(text[pos]));
}

// The character after a backslash that starts no escape, between apostrophes;
// one that is not printable in Python's escaped form ('\x01').
std::string escape_char_text(std::string_view text, std::size_t pos) {
  // Past the end of the text there is no character, so the result is two apostrophes.
  if (pos >= text.size()) return "''";
  // The whole character that starts at `pos` is decoded, not just its first byte.
  const char32_t cp = utf8_char_at(text, pos).cp;
  std::string out;
  if (is_printable(cp)) {
    out += '\'';
    append_utf8(out, cp);
    out += '\'';
  } else {
    // A character that is not printable gets Python's repr of a one-character string, which brings
    // its own quotes.
    python_str_repr(out, std::u32string_view(&cp, 1));
  }
  return out;
}

// The reading of values recurses once per level of nesting, so each level's
// frame is kept lean: a failure's text waits in the parser (the functions give
// false), and whatever needs more room runs in a function of its own that is
// never inlined into the recursion.

[[gnu::noinline]] bool fail(NotebookJsonParser& parser, std::string_view message, std::size_t position) {
  // The message gains the line, column and char position that json_error_text computes.
  parser.error = json_error_text(parser.text, message, position);
  return false;
}

// A refusal carries no position; the message is kept as given.
[[gnu::noinline]] bool refuse(NotebookJsonParser& parser, std::string_view message) {
  parser.error = message;
  return false;
}

bool is_at(const NotebookJsonParser& parser, char c) {
  return parser.pos < parser.text.size() && parser.text[parser.pos] == c;
}

// A number as Python's json module reads one: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]+)?
bool read_number(NotebookJsonParser& parser, JsonValue& out) {
  const std::string_view text = parser.text;
  const std::size_t start = parser.pos;
  std::size_t p = start;
  // The caller has seen '-' or a digit; after a minus a digit must follow, or the error is
  // Expecting value at the minus.
  if (text[p] == '-') ++p;
  // A leading zero ends the integer part: "012" reads as 0, and the caller then meets the '1' and
  // rejects it (for example Expecting ',' delimiter or Extra data).
  if (p < text.size() && text[p] == '0') {
    ++p;
  } else if (is_digit_at(text, p)) {
    while (is_digit_at(text, p)) ++p;
  } else {
    return fail(parser, "Expecting value", start);
  }
  // A fraction is taken only when at least one digit follows the dot; "1." reads as 1 and leaves
  // the dot for the caller.
  if (p < text.size() && text[p] == '.' && is_digit_at(text, p + 1)) {
    p += 2;
    while (is_digit_at(text, p)) ++p;
  }
  // An exponent with no digits ("1e" or "1e+") is not consumed; p stays at the 'e', and only the
  // mantissa is the number.
  if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
    std::size_t q = p + 1;
    if (q < text.size() && (text[q] == '+' || text[q] == '-')) ++q;
    if (is_digit_at(text, q)) {
      while (is_digit_at(text, q)) ++q;
      p = q;
    }
  }
  parser.pos = p;
  out.kind = JsonKind::Number;
  // The text is kept exactly as written, so "1.0" and "1" stay different values.
  out.text = std::string(text.substr(start, p - start));
  return true;
}

bool read_string(NotebookJsonParser& parser, std::string& out, bool* replaced_surrogate = nullptr) {
  auto string = parse_json_string(parser, replaced_surrogate);
  // Moves the string reader's error into the parser, so this works like the other readers: it
  // returns false with the error stored.
  if (!string) {
    parser.error = std::move(string.error());
    return false;
  }
  out = std::move(*string);
  return true;
}

// Every value that is not an array or an object.
[[gnu::noinline]] bool read_scalar(NotebookJsonParser& parser, JsonValue& out) {
  // Tried in order; only the letters t, f and n lead here.
  static constexpr struct {
    std::string_view word;
    JsonKind kind;
    bool flag;
  } WORDS[] = {
      {"true", JsonKind::Bool, true}, {"false", JsonKind::Bool, false}, {"null", JsonKind::Null, false}};
  const std::string_view text = parser.text;
  const std::size_t pos = parser.pos;
  // A value due at the end of the text gives Expecting value at the end.
  if (pos >= text.size()) return fail(parser, "Expecting value", pos);
  switch (text[pos]) {
    case '"':
      out.kind = JsonKind::String;
      return read_string(parser, out.text, &out.replaced_surrogate);
    case '-':
      // -Infinity is refused outright, not reported as a malformed number.
      if (has_word_at(text, pos, "-Infinity")) {
        return refuse(parser, "Unsupported notebook JSON constant: -Infinity");
      }
      return read_number(parser, out);
    case 'I':
      if (has_word_at(text, pos, "Infinity")) {
        return refuse(parser, "Unsupported notebook JSON constant: Infinity");
      }
      return fail(parser, "Expecting value", pos);
    case 'N':
      if (has_word_at(text, pos, "NaN")) return refuse(parser, "Unsupported notebook JSON constant: NaN");
      return fail(parser, "Expecting value", pos);
    case 't':
    case 'f':
    case 'n':
      // The match is on a prefix only: "nullx" reads as null and leaves the x for the caller to
      // reject.
      for (const auto& w : WORDS) {
        if (has_word_at(text, pos, w.word)) {
          parser.pos += w.word.size();
          out.kind = w.kind;
          out.flag = w.flag;
          return true;
        }
      }
      return fail(parser, "Expecting value", pos);
    default:
      if (is_digit_at(text, pos)) return read_number(parser, out);
      return fail(parser, "Expecting value", pos);
  }
}

// Counts one more open array or object for as long as it is being read.
class DepthGuard {
 public:
  // The destructor undoes the count on every return path, failures included, so depth always
  // equals the containers open at `pos`.
  explicit DepthGuard(NotebookJsonParser& parser) : parser_(parser) { ++parser_.depth; }
  ~DepthGuard() { --parser_.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  NotebookJsonParser& parser_;
};

// Failed: an error is in the parser. Item: a value or member is due. Closed: the container has
// ended.
enum class Next : uint8_t { Failed, Item, Closed };

// Steps past the opening bracket of an array or object (one level deeper than
// the bound is refused there) and the white space after it; Closed when the
// closing bracket `close` follows at once, which is stepped past too.
[[gnu::noinline]] Next open_container(NotebookJsonParser& parser, char close) {
  // Checked before the bracket is consumed, so the error points at the bracket; at most
  // MAX_JSON_DEPTH containers can be open at once.
  if (parser.depth >= MAX_JSON_DEPTH) {
    fail(parser, "Notebook JSON nests too deeply", parser.pos);
    return Next::Failed;
  }
  ++parser.pos;
  parser.skip_white_space();
  if (!is_at(parser, close)) return Next::Item;
  ++parser.pos;
  return Next::Closed;
}

// After an element or member value: a comma (and the white space after it)
// gives Item, the closing bracket `close` gives Closed; both are stepped past.
[[gnu::noinline]] Next after_item(NotebookJsonParser& parser, char close) {
  parser.skip_white_space();
  // If the closing bracket follows the comma, the result is still Item, and the next value or key
  // read fails at that bracket, so trailing commas are rejected.
  if (is_at(parser, ',')) {
    ++parser.pos;
    parser.skip_white_space();
    return Next::Item;
  }
  if (!is_at(parser, close)) {
    fail(parser, "Expecting ',' delimiter", parser.pos);
    return Next::Failed;
  }
  ++parser.pos;
  return Next::Closed;
}

// A member's key, the ':' after it and the white space around that.
[[gnu::noinline]] bool read_key(NotebookJsonParser& parser, std::string& key) {
  // This is also the error for a trailing comma in an object.
  if (!is_at(parser, '"')) {
    return fail(parser, "Expecting property name enclosed in double quotes", parser.pos);
  }
  if (!read_string(parser, key)) return false;
  parser.skip_white_space();
  if (!is_at(parser, ':')) return fail(parser, "Expecting ':' delimiter", parser.pos);
  ++parser.pos;
  parser.skip_white_space();
  return true;
}

[[gnu::noinline]] bool has_duplicate_keys(const std::vector<JsonMember>& members) {
  std::vector<std::string_view> keys;
  keys.reserve(members.size());
  for (const JsonMember& m : members) keys.emplace_back(m.key);
  // Sorting views of the keys finds any repeat in n log n time; the members themselves keep
  // document order.
  std::sort(keys.begin(), keys.end());
  return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

// Whether `path` is that of a cell's source: "cells", an index, "source".
bool is_cell_source_path(const std::vector<JsonPathStep>& path) {
  // Exactly three steps match: the root's "cells" member, an array index, and that element's
  // "source" member. The cell's type is not looked at here.
  if (path.size() != 3) return false;
  const auto* cells = std::get_if<std::string_view>(&path[0]);
  const auto* source = std::get_if<std::string_view>(&path[2]);
  return cells != nullptr && *cells == "cells" && std::holds_alternative<uint64_t>(path[1]) &&
         source != nullptr && *source == "source";
}

[[gnu::noinline]] void record_span_if_cell_source(NotebookJsonParser& parser,
                                                  const std::vector<JsonPathStep>& path, std::size_t start) {
  if (is_cell_source_path(path)) {
    // The end is the position after the value, so the span covers its raw bytes, quotes or
    // brackets included.
    parser.spans.push_back(SourceSpan{std::get<uint64_t>(path[1]), start, parser.pos});
  }
}

bool read_value(NotebookJsonParser& parser, std::vector<JsonPathStep>& path, JsonValue& out);

bool read_array(NotebookJsonParser& parser, std::vector<JsonPathStep>& path, JsonValue& array) {
  array.kind = JsonKind::Array;
  Next next = open_container(parser, ']');
  // The guard is built even when open_container failed; the loop is then skipped, and the function
  // returns false because next is not Closed.
  DepthGuard guard(parser);
  while (next == Next::Item) {
    // The index step is the element's position, taken before the element is appended.
    path.emplace_back(uint64_t{array.elements.size()});
    const bool read = read_value(parser, path, array.elements.emplace_back());
    path.pop_back();
    if (!read) return false;
    next = after_item(parser, ']');
  }
  return next == Next::Closed;
}

bool read_object(NotebookJsonParser& parser, std::vector<JsonPathStep>& path, JsonValue& object) {
  object.kind = JsonKind::Object;
  Next next = open_container(parser, '}');
  DepthGuard guard(parser);
  while (next == Next::Item) {
    // Nothing else is added to this object's members while the value is read,
    // so the key stays where the path's view of it looks.
    JsonMember& member = object.members.emplace_back();
    // The member is appended before its key is read, so a failure leaves a partial member; the
    // whole result is dropped on failure.
    if (!read_key(parser, member.key)) return false;
    path.emplace_back(std::string_view(member.key));
    const bool read = read_value(parser, path, member.value);
    path.pop_back();
    if (!read) return false;
    next = after_item(parser, '}');
  }
  if (next != Next::Closed) return false;
  // Duplicates are checked only once the object has closed, so a syntax error inside the object is
  // reported instead of this refusal.
  if (has_duplicate_keys(object.members)) return refuse(parser, "Notebook contains duplicate JSON keys");
  return true;
}

bool read_value(NotebookJsonParser& parser, std::vector<JsonPathStep>& path, JsonValue& out) {
  // Taken before the value is read, so the span covers the whole value.
  const std::size_t start = parser.pos;
  bool read;
  if (is_at(parser, '[')) {
    read = read_array(parser, path, out);
  } else if (is_at(parser, '{')) {
    read = read_object(parser, path, out);
  } else {
    read = read_scalar(parser, out);
  }
  // Recorded only after a successful read, after any spans nested inside, so spans come in the
  // order their values ended.
  if (read) record_span_if_cell_source(parser, path, start);
  return read;
}

}  // namespace

// Skipping white space here lets the first read start at a value.
NotebookJsonParser::NotebookJsonParser(std::string_view input) : text(input) { skip_white_space(); }

void NotebookJsonParser::skip_white_space() {
  while (pos < text.size() &&
         (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r')) {
    ++pos;
  }
}

std::expected<JsonValue, JsonError> parse_json_value(NotebookJsonParser& parser,
                                                     std::vector<JsonPathStep>& path) {
  JsonValue value;
  if (!read_value(parser, path, value)) return std::unexpected(std::move(parser.error));
  return value;
}

std::expected<uint16_t, JsonError> parse_unicode_escape(std::string_view text, std::size_t offset) {
  unsigned value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int digit =
        offset + i < text.size() ? hex_digit_value(static_cast<unsigned char>(text[offset + i])) : -1;
    // The error points at the 'u' before the digits; a text that ends early counts as a bad digit.
    if (digit < 0) return std::unexpected(json_error_text(text, "Invalid \\uXXXX escape", offset - 1));
    // For example "00e9" goes 0, 0, 14, then 14*16+9 = 233, which is U+00E9.
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<uint16_t>(value);
}

std::expected<std::string, JsonError> parse_json_string(NotebookJsonParser& parser, bool* replaced_surrogate) {
  const std::string_view text = parser.text;
  const std::size_t quote = parser.pos;
  std::size_t p = quote + 1;
  std::string out;
  for (;;) {
    const std::size_t run = p;
    // Plain bytes are copied in runs, so UTF-8 multibyte characters pass unchanged; only bytes
    // below 0x20 must be escaped.
    while (p < text.size() && text[p] != '"' && text[p] != '\\') {
      if (static_cast<unsigned char>(text[p]) < 0x20) {
        return std::unexpected(json_error_text(text, "Invalid control character at", p));
      }
      ++p;
    }
    out.append(text.substr(run, p - run));
    // The error points at the opening quote, because the string never closed.
    if (p >= text.size()) {
      return std::unexpected(json_error_text(text, "Unterminated string starting at", quote));
    }
    if (text[p] == '"') {
      parser.pos = p + 1;
      return out;
    }
    const std::size_t backslash = p;
    // A backslash as the last byte gives escape '\0', which falls to the default case: Invalid
    // \escape with '' shown, since escape_char_text finds no character there.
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
        return std::unexpected(
            json_error_text(text, fmt::format("Invalid \\escape: {}", escape_char_text(text, backslash + 1)), backslash));
    }
    auto unit = parse_unicode_escape(text, p);
    if (!unit) return std::unexpected(std::move(unit.error()));
    p += 4;
    char32_t cp = *unit;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // A high surrogate combines with a low one escaped right after it; alone
      // it stands for U+FFFD, and what follows is read on its own.
      std::expected<uint16_t, JsonError> low = std::unexpected(JsonError());
      if (p + 1 < text.size() && text[p] == '\\' && text[p + 1] == 'u') {
        low = parse_unicode_escape(text, p + 2);
      }
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
        p += 6;
      } else {
        cp = 0xFFFD;
      }
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      // A low surrogate with no high one before it also becomes U+FFFD.
      cp = 0xFFFD;
    }
    if (cp == 0xFFFD && *unit != 0xFFFD && replaced_surrogate != nullptr) *replaced_surrogate = true;
    append_utf8(out, cp);
  }
}

std::string json_error_text(std::string_view text, std::string_view message, std::size_t position) {
  // A position past the end is clamped to the text's length.
  const std::string_view before = text.substr(0, std::min(position, text.size()));
  const std::size_t chars = count_utf8_chars(before);
  const std::size_t last_newline = before.rfind('\n');
  // Lines are counted by line feeds only, so a lone carriage return does not start a new line.
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t column = last_newline == std::string_view::npos
                                 ? chars + 1
                                 : count_utf8_chars(before.substr(last_newline + 1)) + 1;
  return fmt::format("{}: line {} column {} (char {})", message, line, column, chars);
}

std::expected<JsonDocument, JsonError> read_json_document(std::string_view text) {
  NotebookJsonParser parser(text);
  std::vector<JsonPathStep> path;
  auto root = parse_json_value(parser, path);
  if (!root) return std::unexpected(std::move(root.error()));
  // White space after the root value is allowed; anything else is Extra data.
  parser.skip_white_space();
  if (parser.pos < text.size()) return std::unexpected(json_error_text(text, "Extra data", parser.pos));
  return JsonDocument{std::move(*root), std::move(parser.spans)};
}

}  // namespace qm
