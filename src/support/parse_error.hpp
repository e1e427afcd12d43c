#pragma once
// A syntax error of the parser or the lexer, and its reported form.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// What kind of error a ParseError or LexError is. Control flow reads the kind;
// the message is only shown.
enum class ErrorKind : std::uint8_t {
  // A plain failure to parse ("invalid syntax"): another reading may be tried.
  InvalidSyntax,
  // A specific message of a rule: it ends the parse where it arises.
  Specific,
  // A specific message about an expression that cannot be assigned to
  // ("cannot assign to ..."): the for-targets rule reads it as a plain failure
  // when nothing in the targets themselves is at fault.
  AssignTarget,
  // 3.14's "expected expression after 'else', but statement is given": the
  // f-string field rule looks for a lambda behind it.
  StatementAfterElse,
  // An indentation error: the parser's "unexpected indent" and "unexpected
  // unindent"; the lexer's mixed tabs and spaces, an unindent that matches no
  // outer level, and more than 100 levels.
  Indentation,
  // The lexer's "'(' was never closed".
  UnclosedBracket,
  // The lexer's "unexpected character after line continuation character".
  AfterContinuation,
  // The lexer's "unexpected EOF while parsing".
  UnexpectedEof,
  // Any other lexical error.
  Lexical,
  // A limit of nesting or size.
  Limit,
};

// A syntax error: `line` 1-based; `col` a 0-based byte column within the line;
// `offset`, when present, the ready column to report instead: a 1-based
// character column (lexer errors, "unexpected indent"), or 0 (the interpreters'
// column for an error on a line's dedent at column 0 or on the end of the text).
struct ParseError {
  std::string message;
  std::uint32_t line = 0;
  std::uint32_t col = 0;
  std::optional<std::uint32_t> offset;
  ErrorKind kind = ErrorKind::Specific;

  // An error placed at a byte column.
  static ParseError make(std::uint32_t line, std::uint32_t col, std::string message,
                         ErrorKind kind = ErrorKind::Specific) {
    return ParseError{std::move(message), line, col, std::nullopt, kind};
  }
  // A plain "invalid syntax" placed at a byte column.
  static ParseError invalid_syntax(std::uint32_t line, std::uint32_t col) {
    return make(line, col, "invalid syntax", ErrorKind::InvalidSyntax);
  }
  // An error reported at column `offset` of `line` as it stands (0 included).
  static ParseError at_offset(std::uint32_t line, std::uint32_t offset, std::string message,
                              ErrorKind kind = ErrorKind::Specific) {
    return ParseError{std::move(message), line, 0, offset, kind};
  }
  // Whether this is the plain failure that lets another reading be tried.
  bool is_invalid_syntax() const noexcept { return kind == ErrorKind::InvalidSyntax; }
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
// offset is kept; otherwise the byte column is converted to characters
// (clamped to its line; a column inside a character counts the whole line).
// Never fails.
SyntaxErrorReport locate_syntax_error(ParseError error, std::string_view source);

}  // namespace qm
