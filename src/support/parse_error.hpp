#pragma once
// A syntax error of the parser or the lexer, and its reported form.

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// A syntax error: `line` 1-based; `col` a 0-based byte column within the line;
// `offset` 0 when the reported column is to be derived from `line` and `col`,
// otherwise the ready column to report: a 1-based character column (lexer
// errors, "unexpected indent"), or ZERO_OFFSET for a reported column of 0 (the
// interpreters' column for an error on a line's dedent at column 0 or on the
// end of the text).
struct ParseError {
  std::string message;
  std::uint32_t line = 0;
  std::uint32_t col = 0;
  std::uint32_t offset = 0;

  // The ready offset that is reported as 0.
  static constexpr std::uint32_t ZERO_OFFSET = UINT32_MAX;

  // An error placed at a byte column, offset 0.
  static ParseError make(std::uint32_t line, std::uint32_t col, std::string message) {
    return ParseError{std::move(message), line, col, 0};
  }
  // An error reported at column `offset` of `line` as it stands (0 included).
  static ParseError at_offset(std::uint32_t line, std::uint32_t offset, std::string message) {
    return ParseError{std::move(message), line, 0, offset == 0 ? ZERO_OFFSET : offset};
  }
  friend bool operator==(const ParseError&, const ParseError&) = default;
};

// How a syntax error is reported: 1-based line and 1-based character column.
struct SyntaxErrorReport {
  std::uint32_t line = 0;
  std::uint32_t offset = 0;
  std::string message;
  friend bool operator==(const SyntaxErrorReport&, const SyntaxErrorReport&) = default;
};

// Turns a ParseError into its report over the source that was parsed. A ready
// offset is kept (ZERO_OFFSET gives 0); otherwise the byte column is converted
// to characters (clamped to its line; a column inside a character counts the
// whole line). Never fails.
SyntaxErrorReport locate_syntax_error(ParseError error, std::string_view source);

}  // namespace qm
