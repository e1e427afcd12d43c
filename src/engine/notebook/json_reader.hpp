#pragma once
// The reader of a notebook's JSON text. Beyond the values it remembers where each
// code cell's "source" value stands in the input (so that a changed source can
// be spliced back with every other byte kept), refuses NaN, Infinity and
// duplicate keys, and words its errors, with their positions, as Python's json
// module does.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/notebook/json_value.hpp"

namespace qm {

// How deep arrays and objects may nest. Python's json module gives up earlier
// (about 1,500 levels in 3.12, 10,000 in 3.13) with a RecursionError; deeper
// input is refused here with an error text, so the reader's recursion stays far
// inside any thread's stack.
inline constexpr std::size_t MAX_JSON_DEPTH = 10000;

// One step from the document's root to the value being read: an object key (a
// view of the key, alive while its value is read) or a 0-based array index.
using JsonPathStep = std::variant<std::string_view, uint64_t>;

// Where the value of the "source" member of cell `cell` lies in the input: byte
// offsets, end exclusive.
struct SourceSpan {
  uint64_t cell = 0;
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const SourceSpan&) const = default;
};

// The reading state over one input text (UTF-8): the position and the spans of
// the cells' sources, in the order in which their values ended.
struct NotebookJsonParser {
  std::string_view text;
  std::size_t pos = 0;
  std::vector<SourceSpan> spans;
  std::size_t depth = 0;  // arrays and objects open at `pos`
  std::string error;      // why the last read failed

  // The parser over `text`, positioned at its first byte that is not white space.
  explicit NotebookJsonParser(std::string_view text);

  // Steps past JSON white space: space, tab, line feed, carriage return.
  void skip_white_space();
};

// A failed read: the error text, with its position where it has one.
using JsonError = std::string;

// Reads the value at the current position (white space already skipped), whose
// path from the root is `path`; on success the position stands after it.
// `path` is extended and restored while nested values are read.
std::expected<JsonValue, JsonError> parse_json_value(NotebookJsonParser& parser,
                                                     std::vector<JsonPathStep>& path);

// Reads the string whose opening quote is at the current position; on success
// the position stands after its closing quote. An escaped lone surrogate is
// read as U+FFFD, and sets `replaced_surrogate` when it is given.
std::expected<std::string, JsonError> parse_json_string(NotebookJsonParser& parser,
                                                        bool* replaced_surrogate = nullptr);

// The value of the four hexadecimal digits at `offset` (the byte after "\u").
std::expected<uint16_t, JsonError> parse_unicode_escape(std::string_view text, std::size_t offset);

// "{message}: line {} column {} (char {})" for the byte position (clamped to the
// text): lines counted by line feeds only, column and char in characters.
std::string json_error_text(std::string_view text, std::string_view message, std::size_t position);

// A whole document: one value with white space around it and nothing else.
struct JsonDocument {
  JsonValue root;
  std::vector<SourceSpan> spans;
};

// Reads `text` as one JSON document; input left after the value is "Extra data"
// at its first byte.
std::expected<JsonDocument, JsonError> read_json_document(std::string_view text);

}  // namespace qm
