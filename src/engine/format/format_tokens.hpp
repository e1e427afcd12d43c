#pragma once
// The formatter's view of a text: line ends made uniform, lines cut with their
// terminators kept, the formatter's own parse (NUL guard, parse), its token
// list with character columns, and the tokens grouped by line.

#include <cstdint>
#include <expected>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/source/newlines.hpp"

#include "lexer/token.hpp"
#include "parser/ast/node.hpp"
#include "engine/format/format_result.hpp"

namespace qm {

// One token: its text, 1-based lines, 0-based character columns (the end
// exclusive) and its kind. The text is borrowed: from the FormatTokens the
// token came from, or from the text a caller cut it from.
struct FormatToken {
  std::string_view text;
  std::uint32_t start_line = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_line = 0;
  std::uint32_t end_col = 0;
  TokenKind kind = TokenKind::EndOfFile;
  friend bool operator==(const FormatToken&, const FormatToken&) = default;
};

using TokenStart = std::pair<std::uint32_t, std::uint32_t>;  // (line, character column)

struct FormatTokens {
  std::vector<FormatToken> tokens;  // every token of the lexer, in its order
  std::vector<TokenStart> starts;   // the tokens' starts, ascending
  // The text cut at every "\n" (left out); a final "\n" gives a last empty
  // slice, and an empty text one empty slice. Borrowed from `source`.
  std::vector<std::string_view> lines;
  // What the tokens' texts and the lines borrow: a copy of the tokenised text,
  // and the texts of tokens that are not slices of it. Both stay where they are
  // when the record is moved or copied.
  std::shared_ptr<const std::string> source;
  std::shared_ptr<std::deque<std::string>> own_texts;
};

// Content and terminator slices alternately ("\n", "\r\n" or a lone "\r"),
// beginning and ending with a content slice (possibly empty): always an odd
// count. The slices borrow from the text.
std::vector<std::string_view> split_lines_keep_terminators(std::string_view text);

// The text cut at every "\n", as FormatTokens::lines.
std::vector<std::string_view> split_at_newlines(std::string_view text);

// A text with its line ends normalised, its module and its tokens, read once
// and used by several steps. The tokens' lines borrow from `text`, so the
// record stays where it was made.
struct ParsedText {
  std::string text;
  std::optional<Module> module;
  std::optional<FormatTokens> tokens;
};

// Reads `normalized` (a text whose line ends are normalised) into `into` with
// parse_for_check and tokenize_for_format, unless `into` already holds a
// reading of the same text. Gives the outcome of a failed parse or lexer run,
// or none.
std::optional<FormatResult> read_parsed_text(ParsedText& into, std::string normalized);

// The reading of `normalized`: `known` when it holds a reading of that text,
// otherwise `into` after read_parsed_text (which keeps a reading it already
// holds). Gives the outcome of a failed parse or lexer run instead.
std::expected<const ParsedText*, FormatResult> known_or_read(ParsedText& into, const ParsedText* known,
                                                             std::string normalized);

// The module of a text for the current grammar tier, checked as the compiler
// checks it; a text holding a NUL is Refused, a syntax error or a compile-time
// error is Failed with its reported message and line.
std::expected<Module, FormatResult> parse_for_check(std::string_view text);

// The lexer's tokens of the text (current grammar tier) as FormatTokens.
std::expected<FormatTokens, LexError> tokenize_for_format(std::string_view text);

// The tokens that lie on one line, grouped by that line, in order: Newline, NL,
// Indent, Dedent and EndOfFile tokens and tokens that span lines are left out.
using LineTokens = std::map<std::uint32_t, std::vector<FormatToken>>;
LineTokens tokens_by_line(const std::vector<FormatToken>& tokens);

// Whether tokens_by_line files the token under its line: it lies on one line
// and is not a Newline, NL, Indent, Dedent or EndOfFile token.
bool is_line_token(const FormatToken& t);

// The tokens that tokens_by_line files under `line`, found by the tokens'
// starts instead of a map of every line.
std::vector<FormatToken> tokens_on_line(const FormatTokens& tokens, std::uint32_t line);

}  // namespace qm
