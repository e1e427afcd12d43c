#pragma once
// What the interpreter's tokenize module makes of a text's lone "\r" line
// ends. The compiler reads "\r\n" and a lone "\r" as line ends; the tokenize
// module reads the text in lines cut at "\n" only, and its tokenizer takes a
// lone "\r" where a token may start for no line end: it skips the "\r" and
// reads the character after it as the start of a token (a space or an
// operator as an operator, a letter as a one-letter operator, a digit, a
// quote or a "." as usual). So a text the compiler reads may be one that
// tokenize refuses, and every tool that tokenizes it fails:
// - a "\r" followed by another "\r", a tab, a form feed or any other control
//   character ("invalid non-printable character"), by a non-ASCII character
//   (whose first byte is read alone, and does not decode), or by a backslash
//   that no "\n" follows;
// - a backslash that continues a line ended by a lone "\r" ("unexpected
//   character after line continuation character");
// - indentation: tokenize compares the indentation of the lines that follow
//   a "\n" only, so a dedent to a column that only a line after a "\r" opened
//   does not match ("unindent does not match any outer indentation level").
// Where the character after the "\r" begins a comment, an f-string or
// t-string whose prefix begins with "f" or "t", or a name whose second
// character is no ASCII letter or "_", tokenize reads on in a way of its own
// (the comment's text as code, the f-string as a plain string, the rest of
// the name as a number): such lines are not followed, only noted.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/format/format_tokens.hpp"
#include "lexer/token.hpp"

namespace qm {

struct TokenizeReading {
  // The tokenize module refuses the text.
  bool refused = false;
  // The texts of the tokens that start the lines it reads in a way of its
  // own, in order.
  std::vector<std::string> unfollowed;
};

// Whether the text holds a "\r" that no "\n" follows. A text without one is
// read by the tokenize module as the compiler reads it.
bool has_lone_cr(std::string_view text) noexcept;

// Reads a text as the tokenize module does, from the compiler's tokens of it
// (those of its newline-normalised copy, whose lines are the text's lines),
// handed over in order.
class TokenizeReader {
 public:
  // `text` keeps its own line ends and outlives the reader.
  explicit TokenizeReader(std::string_view text) : text_(text) {}

  void token(TokenKind kind, std::uint32_t start_line, std::uint32_t start_col, std::uint32_t end_line,
             std::string_view text);
  void token(const FormatToken& t) { token(t.kind, t.start_line, t.start_col, t.end_line, t.text); }

  // The reading, once every token has been handed over.
  TokenizeReading finish();

 private:
  // The bracket depth (f-strings and t-strings counted as brackets) at the
  // start of the line, which the tokens handed over so far fix.
  std::int32_t depth_at(std::uint32_t line) const noexcept {
    return line < depth_at_start_.size() ? depth_at_start_[line] : depth_;
  }
  // Whether the line ends in a backslash that continues it.
  bool continued(std::string_view content, std::uint32_t line) const noexcept;

  std::string_view text_;
  LineSet inside_end_;     // lines whose end lies inside a string token
  LineSet comment_lines_;  // lines holding a comment
  std::vector<std::int32_t> depth_at_start_{0};  // by line, from 1; index 0 unused
  std::int32_t depth_ = 0;
  std::vector<std::pair<std::uint32_t, std::string>> unfollowed_starts_;  // (line, token text)
};

// Whether the tokenize module reads a formatted text wherever it read its
// input: the result must not be refused, and must begin the same lines in
// the same way of its own, unless the input was refused already.
bool tokenize_reads_as_before(const TokenizeReading& before, const TokenizeReading& after);

}  // namespace qm
