#pragma once
// The formatter's view of a text: line ends made uniform, lines cut with their
// terminators kept, the formatter's own parse (NUL guard, parse), its token
// list with character columns, the tokens grouped by line, and the reading of
// a text that the formatting steps share.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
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

constexpr TokenStart start_of(const FormatToken& t) noexcept { return {t.start_line, t.start_col}; }

struct FormatTokens {
  std::vector<FormatToken> tokens;  // every token of the lexer, in its order (so by ascending start)
  // The text cut at every "\n" (left out); a final "\n" gives a last empty
  // slice, and an empty text one empty slice.
  std::vector<std::string_view> lines;
  // What the tokens' texts and the lines borrow: the tokenised text (none when
  // it was borrowed from a text that outlives the record), and the texts of
  // tokens that are not slices of it. Both stay where they are when the record
  // is moved or copied.
  std::shared_ptr<const std::string> source;
  std::shared_ptr<std::deque<std::string>> own_texts;
};

// The index of the first token whose start is not before `start`.
inline std::size_t first_token_at(const FormatTokens& tokens, TokenStart start) {
  return static_cast<std::size_t>(std::ranges::lower_bound(tokens.tokens, start, {}, start_of) -
                                  tokens.tokens.begin());
}

// Content and terminator slices alternately ("\n", "\r\n" or a lone "\r"),
// beginning and ending with a content slice (possibly empty): always an odd
// count. The slices borrow from the text.
std::vector<std::string_view> split_lines_keep_terminators(std::string_view text);

// The lines of a text one at a time, as split_lines_keep_terminators cuts
// them: each content slice with the terminator after it (empty after the last
// one), without a list of the whole text.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) noexcept
      : text_(text), has_cr_(text.find('\r') != std::string_view::npos) {}
  // The next line and its terminator; false after the last line.
  bool next(std::string_view& content, std::string_view& terminator) noexcept;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  bool has_cr_;
  bool done_ = false;
};

// A line's leading white space as the interpreter reads it: spaces, tabs and
// form feeds, where a form feed sets the column back to 0. `margin` runs up to
// and including the last form feed; `indentation` is the spaces and tabs
// after it, which give the line its column.
struct LineIndentation {
  std::string_view margin;
  std::string_view indentation;
};
LineIndentation line_indentation(std::string_view line) noexcept;

// The text cut at every "\n", as FormatTokens::lines.
std::vector<std::string_view> split_at_newlines(std::string_view text);

// A set of 1-based line numbers: one flag per line up to the largest held.
class LineSet {
 public:
  // `lines`: the number of lines expected (the set grows past it as needed).
  explicit LineSet(std::size_t lines = 0) : flags_(lines + 2, 0) {}
  void insert(std::uint64_t line) {
    if (line >= flags_.size()) flags_.resize(std::max<std::uint64_t>(line + 1, 2 * flags_.size()), 0);
    flags_[line] = 1;
  }
  bool contains(std::uint64_t line) const noexcept { return line < flags_.size() && flags_[line] != 0; }
  // Adds every line of `other`.
  void merge(const LineSet& other) {
    if (other.flags_.size() > flags_.size()) flags_.resize(other.flags_.size(), 0);
    for (std::size_t i = 0; i < other.flags_.size(); ++i) flags_[i] |= other.flags_[i];
  }
  // The lines held, ascending.
  std::vector<std::uint32_t> sorted() const;

 private:
  std::vector<std::uint8_t> flags_;
};

// The module of a text for the current grammar tier, checked as the compiler
// checks it; a text holding a NUL is Refused, a syntax error or a compile-time
// error is Failed with its reported message and line.
std::expected<Module, FormatResult> parse_for_check(std::string_view text);

// The same with the parser's token table of the text, from which its token
// list is made without lexing it again (tokenize_from_table).
std::expected<std::pair<Module, TokenTable>, FormatResult> parse_for_check_keeping_tokens(std::string_view text);

// The module of a text for the current grammar tier, without the NUL guard
// and the compile-time checks; a syntax error is Failed with its reported
// message and line.
std::expected<Module, FormatResult> parse_text(std::string_view text);

// The lexer's tokens of the text (current grammar tier) as FormatTokens, which
// keep a copy of the text.
std::expected<FormatTokens, LexError> tokenize_for_format(std::string_view text);

// The same over a text that `owner` holds, or, with no owner, over a text that
// outlives the tokens: nothing is copied.
std::expected<FormatTokens, LexError> tokenize_for_format(std::string_view text,
                                                          std::shared_ptr<const std::string> owner);

// A reading of a text, shared by the formatting steps of one call: the text
// with its line ends normalised, its tokens, and its module or (for a large
// text) the lines of its f-string and t-string expressions. The steps of a
// call read into one record, which keeps what it holds of the same text, so
// that one reading is held at a time.
struct ParsedText {
  std::string_view text;                     // the normalised text
  std::shared_ptr<const std::string> owned;  // its bytes, unless borrowed
  std::shared_ptr<const Module> module;      // shared with a step that keeps it longer
  bool checked = false;                      // the module passed the NUL guard and compile-time checks
  std::optional<LineSet> string_lines;
  std::optional<FormatTokens> tokens;
  // The parser's tokens of the text (not large), held from its parse until its
  // token list is made from them.
  std::optional<TokenTable> token_table;
};

// A text of this many bytes or more is large: its readings never hold its
// tree, its tokens and the parser's tables at once, and the formatter reads
// its tree again for the last proof rather than keep it beside every later
// reading; a text below it is read in fewer steps instead.
inline constexpr std::size_t LARGE_TEXT_BYTES = std::size_t(1) << 20;
constexpr bool is_large_text(std::string_view text) noexcept { return text.size() >= LARGE_TEXT_BYTES; }

// What a step needs of a reading.
enum class ReadingUse : std::uint8_t {
  // The checked module, handed to the step, and the tokens (the layout pass).
  Layout,
  // The module, parsed without the compile-time checks, and the tokens.
  Wrap,
  // The tokens; the text is parsed first, without the compile-time checks.
  Tokens,
};
// A large text's reading lets go of its module before its tokens are made,
// keeping the lines of its string expressions instead.

// Whether `reading` is a reading of `normalized` (a text with normalised line
// ends) that holds what `use` needs.
bool holds_reading(const ParsedText& reading, std::string_view normalized, ReadingUse use);

// A step's look at a reading's module (with the normalised text) while the
// reading holds it.
using TreeVisit = std::function<void(const Module&, std::string_view)>;

// Makes `reading` a reading of `text` (its line ends normalised here) holding
// what `use` needs, keeping what it already holds of the same text and
// dropping the rest. With `borrow`, a text without "\r" is referred to rather
// than copied: it must outlive the reading. For the layout, `with_tree` is
// called with the module before the tokens are made. Gives the outcome of a
// failed parse or lexer run, or none.
std::optional<FormatResult> read_text(ParsedText& reading, std::string_view text, ReadingUse use,
                                      bool borrow = false, const TreeVisit& with_tree = {});

// The reading of `text` for `use`: `known` when it holds one, otherwise `into`
// after read_text. Gives the outcome of a failed parse or lexer run instead.
std::expected<const ParsedText*, FormatResult> known_or_read(ParsedText& into, const ParsedText* known,
                                                             std::string_view text, ReadingUse use);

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
