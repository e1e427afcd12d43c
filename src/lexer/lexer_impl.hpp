#pragma once
// The tokenizer's state, shared by the main loop (lexer.cpp), the string
// scanners (strings.cpp) and the number scanner (numbers.cpp). One lexer type
// serves both sinks: with the TokenTable it works in byte columns and makes the
// parser's checks; with the token list it counts character columns.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/grammar_version.hpp"
#include "lexer/lexer.hpp"
#include "lexer/token.hpp"
#include "support/ascii.hpp"
#include "support/utf8.hpp"

namespace qm {

// The formatter's sink: every token is handed on as it is made.
struct TokenList {
  TokenSink sink;
  void push_coded(Token&& token, std::uint8_t) { sink.push(sink.context, std::move(token)); }
};

struct OpenBracket {
  std::uint64_t line_start;
  std::uint32_t line;
  char ch;
  std::uint64_t offset;
};

// The open brackets of the parser's lexer: at most MAX_BRACKET_NESTING, in a
// fixed array (no growth, no allocation). The token list's lexer sets no bound
// and keeps them in a vector.
class BoundedBrackets {
 public:
  bool empty() const noexcept { return size_ == 0; }
  std::size_t size() const noexcept { return size_; }
  const OpenBracket& back() const noexcept { return items_[size_ - 1]; }
  void push_back(const OpenBracket& b) {
    ensure(size_ < MAX_BRACKET_NESTING, "bracket stack beyond its bound");
    items_[size_++] = b;
  }
  void pop_back() noexcept { --size_; }

 private:
  std::size_t size_ = 0;
  OpenBracket items_[MAX_BRACKET_NESTING];
};

// One f-string or t-string being read, innermost last.
struct FStringMode {
  std::uint64_t start = 0;
  std::uint64_t line_start = 0;
  std::uint32_t start_line = 0;
  std::int32_t depth = 0;        // bracket depth inside its replacement fields
  std::int32_t expr_start = -1;  // depth at which the innermost open field began
  char quote = '"';
  bool triple = false;
  bool raw = false;
  bool in_expr = false;  // reading a field's expression, not literal text
  bool spec = false;     // with expr_start >= 0: literal text is a format specifier
  // Python 3.13 on: a field nested in the current format specifier has closed
  // (set at its "}", cleared at the next ":" that opens a format specifier).
  // The specifier's text after it reads "{{" as an escaped brace and a line
  // break as it would outside a specifier; a single "}" still ends it.
  bool field_closed_in_spec = false;
  bool template_ = false;
};


// F-strings and t-strings nest (one inside a field of another) fewer than
// this many deep; the interpreters refuse the 150th.
inline constexpr std::size_t MAX_FSTRING_NESTING = 150;

// String kinds handed to scan_string.
enum class StringKind : std::uint8_t { Plain = 0, FString = 1, TString = 2 };

inline bool is_ascii_letter(unsigned char c) noexcept {
  return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}
// The byte tables below (and the keyword tables) have hidden visibility: the
// library's position-independent code then reads them directly rather than
// through the global offset table, one load less per lookup in the hot loops.
// ASCII letters, digits and "_", by table (the name loop's test).
inline constexpr auto kNameAscii [[gnu::visibility("hidden")]] = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9') || c == '_';
  }
  return table;
}();
inline bool is_name_ascii(unsigned char c) noexcept { return kNameAscii[c]; }
// What a byte can start, for the main loop's dispatch.
enum class ByteClass : std::uint8_t {
  Other,       // "!", "$", "?", "`", control characters, DEL: read by op()
  Blank,       // space, tab, form feed
  Name,        // ASCII letter or "_"
  WideName,    // a byte from 0x80: a name with non-ASCII characters
  Digit,
  Dot,         // ".": an operator, or a number when a digit follows
  LineBreak,   // "\n", "\r"
  Quote,       // "'", '"'
  Hash,        // "#"
  Backslash,
  OpenBracket,   // "(", "[", "{"
  CloseBracket,  // ")", "]", "}"
  Single,        // ",", ";", "~": operators no next byte extends
  Extendable,    // operators that start longer ones: "+", "-", "*", "/", "=", "<", ":", ...
};
inline constexpr auto kByteClass [[gnu::visibility("hidden")]] = [] {
  std::array<ByteClass, 256> table{};
  for (int c = 0x80; c < 256; ++c) table[c] = ByteClass::WideName;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = table[c - 32] = ByteClass::Name;
  table['_'] = ByteClass::Name;
  for (int c = '0'; c <= '9'; ++c) table[c] = ByteClass::Digit;
  table[' '] = table['\t'] = table['\f'] = ByteClass::Blank;
  table['.'] = ByteClass::Dot;
  table['\n'] = table['\r'] = ByteClass::LineBreak;
  table['\''] = table['"'] = ByteClass::Quote;
  table['#'] = ByteClass::Hash;
  table['\\'] = ByteClass::Backslash;
  for (char c : std::string_view("([{")) table[static_cast<unsigned char>(c)] = ByteClass::OpenBracket;
  for (char c : std::string_view(")]}")) table[static_cast<unsigned char>(c)] = ByteClass::CloseBracket;
  for (char c : std::string_view(",;~")) table[static_cast<unsigned char>(c)] = ByteClass::Single;
  for (char c : std::string_view("+-*/%&|^=<>:@")) {
    table[static_cast<unsigned char>(c)] = ByteClass::Extendable;
  }
  return table;
}();
// The bytes that can stand second in a longer operator ("==", "->", "**",
// "//", "<<", "...", ...): after any other byte, an operator of one character
// ends.
inline constexpr auto kOperatorSecond [[gnu::visibility("hidden")]] = [] {
  std::array<bool, 256> table{};
  for (char c : std::string_view("=<>*/.")) table[static_cast<unsigned char>(c)] = true;
  return table;
}();
// The bytes after an ASCII name that leave it to name(): a non-ASCII
// character goes on with it, a quote makes it a string prefix.
inline constexpr auto kNameBreaks [[gnu::visibility("hidden")]] = [] {
  std::array<bool, 256> table{};
  for (int c = 0x80; c < 256; ++c) table[c] = true;
  table['\''] = table['"'] = true;
  return table;
}();
// The bytes after a "." that leave it to the main loop: a digit makes a
// number, a "." may make "...".
inline constexpr auto kDotBreaks [[gnu::visibility("hidden")]] = [] {
  std::array<bool, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  table['.'] = true;
  return table;
}();
// The blanks between tokens: space, tab and form feed.
inline constexpr auto kBlank [[gnu::visibility("hidden")]] = [] {
  std::array<bool, 256> table{};
  table[' '] = table['\t'] = table['\f'] = true;
  return table;
}();
// Bytes of the UTF-8 character whose first byte is c (1 for a stray byte).
inline unsigned utf8_length(unsigned char c) noexcept {
  if (c < 0xC0) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  return 4;
}
// How a name in front of a quote prefixes the string, at tiers 0 and 1 (a name of
// one or two letters: b, u, f, r, br, rb, fr, rf in any case); nothing when the
// name is no prefix.
struct StringPrefix {
  bool fstring = false;
  bool raw = false;
};
std::optional<StringPrefix> classify_string_prefix(std::string_view name);

// Prefix letters at tier 2, one bit each.
enum PrefixBit : unsigned { kPrefixB = 1, kPrefixR = 2, kPrefixU = 4, kPrefixF = 8, kPrefixT = 16 };
// The first incompatible pair of letters of a tier-2 prefix, in the order
// u-b, u-r, u-f, u-t, b-f, b-t, f-t; nothing when they are compatible.
std::optional<std::pair<char, char>> check_prefix_pair(unsigned bits);

// A text in which every lone carriage return is followed by an inserted line feed.
std::string expand_lone_cr(std::string_view text);

template <class Sink>
class Lexer {
 public:
  // On for the TokenTable: byte columns and the parser's checks.
  static constexpr bool kParser = std::is_same_v<Sink, TokenTable>;

  Lexer(Sink& sink, std::string_view source, GrammarTier tier)
      : sink_(sink), src_(source), s_(source.data()), n_(source.size()), tier_(tier) {
    indent_cols_.push_back(0);
    indent_alt_cols_.push_back(0);
  }

  // Reads the whole text, pushing every token; false at the first error.
  bool run();
  std::optional<LexError>& error() { return error_; }
  std::uint32_t line() const { return line_; }

 private:
  friend struct LexerAccess;
  // Main loop pieces (lexer.cpp).
  bool measure_indentation();
  bool line_break();
  void comment();
  bool continuation();
  bool name();
  bool op();
  void simple_tokens();
  bool end_of_text();
  bool never_closed();
  bool fail(std::uint32_t line, std::uint32_t offset, std::string message, ErrorKind kind = ErrorKind::Lexical);
  // Strings (strings.cpp).
  bool scan_string(std::uint64_t start, std::uint32_t line, std::uint32_t col,
                   StringKind kind, bool raw);
  bool scan_fstring_middle();
  bool open_field(FStringMode& m);
  bool plain_string_error(std::uint64_t start, std::uint32_t line, std::uint64_t line_start,
                          char quote, bool triple, bool at_end, bool escaped_quote);
  void push_middle(std::uint64_t start, std::uint32_t line, std::uint32_t col, bool has_cr);
  bool fstring_unterminated_error(const FStringMode& m, std::uint32_t detected_line);
  // Numbers (numbers.cpp).
  bool scan_number(std::uint64_t start, std::uint32_t line, std::uint32_t col);
  bool read_decimal_digits();

  // Column of the cursor in the token unit (bytes or characters).
  std::uint32_t column() {
    if constexpr (kParser) {
      return static_cast<std::uint32_t>(cursor_ - line_start_);
    } else {
      std::uint64_t from = line_start_;
      std::uint32_t col = 0;
      if (cache_line_start_ == line_start_ && cache_pos_ >= line_start_ && cache_pos_ <= cursor_) {
        from = cache_pos_;
        col = cache_col_;
      }
      col += static_cast<std::uint32_t>(count_utf8_chars({s_ + from, cursor_ - from}));
      cache_line_start_ = line_start_;
      cache_pos_ = cursor_;
      cache_col_ = col;
      return col;
    }
  }
  // 0-based character column of a byte offset on a line starting at line_start.
  std::uint32_t char_column_of(std::uint64_t pos, std::uint64_t line_start) const {
    if (pos < line_start) return 0;
    return static_cast<std::uint32_t>(count_utf8_chars({s_ + line_start, pos - line_start}));
  }
  std::uint32_t char_column() const { return char_column_of(cursor_, line_start_); }
  std::uint32_t char_column_of(std::uint64_t pos) const { return char_column_of(pos, line_start_); }

  unsigned char at(std::uint64_t i) const { return i < n_ ? static_cast<unsigned char>(s_[i]) : 0; }
  bool ends_with_break() const { return n_ > 0 && (s_[n_ - 1] == '\n' || s_[n_ - 1] == '\r'); }

  // Steps over one character or one line break.
  void advance_char() {
    unsigned char c = static_cast<unsigned char>(s_[cursor_]);
    if (c == '\n' || c == '\r') {
      cursor_ += (c == '\r' && at(cursor_ + 1) == '\n') ? 2 : 1;
      ++line_;
      line_start_ = cursor_;
    } else {
      cursor_ += utf8_length(c);
      if (cursor_ > n_) cursor_ = n_;
    }
  }

  // Pushes a token from start (at line/col) to the cursor, with no owned text;
  // not for NL, Newline, Dedent and EndOfFile tokens.
  [[gnu::always_inline]] void push(TokenKind kind, std::uint64_t start, std::uint32_t line, std::uint32_t col,
                                   std::uint8_t code = 0) {
    if constexpr (kParser) {
      if (kind != TokenKind::Comment && line == line_) [[likely]] {
        sink_.push_on_line(kind, start, cursor_, line_, line_start_, code);
        return;
      }
    }
    push_elsewhere(kind, start, line, col, code);
  }
  // push for the other cases: a comment, the token list, a token over several lines.
  [[gnu::noinline]] void push_elsewhere(TokenKind kind, std::uint64_t start, std::uint32_t line, std::uint32_t col,
                                        std::uint8_t code) {
    if constexpr (kParser) {
      if (kind != TokenKind::Comment) {
        sink_.push_plain(kind, start, cursor_, Loc{line, col, line_, column()}, code);
        return;
      }
    }
    std::uint32_t end_col = column();
    sink_.push_coded(Token{std::nullopt, start, cursor_, line, col, line_, end_col, kind}, code);
  }
  void push_full(Token&& token, std::uint8_t code = 0) { sink_.push_coded(std::move(token), code); }
  // Pushes an NL, Newline, Dedent or EndOfFile token. The token list gets the
  // empty text when `empty_text` is set (implicit tokens, a lone carriage
  // return); the parser's table never reads those texts and gets no Token.
  void push_layout(TokenKind kind, std::uint64_t start, std::uint64_t end, Loc at, bool empty_text) {
    if constexpr (kParser) {
      sink_.push_layout(kind, start, end, at);
    } else {
      std::optional<std::string> text;
      if (empty_text) text.emplace();
      sink_.push_coded(Token{std::move(text), start, end, at.line, at.col, at.end_line, at.end_col, kind}, 0);
    }
  }

  Sink& sink_;
  std::vector<std::uint32_t> indent_cols_;
  std::vector<std::uint32_t> indent_alt_cols_;
  std::conditional_t<kParser, BoundedBrackets, std::vector<OpenBracket>> brackets_;
  std::vector<FStringMode> modes_;
  std::string_view src_;
  const char* s_;
  std::uint64_t n_;
  std::uint64_t cursor_ = 0;
  std::uint64_t line_start_ = 0;
  std::uint64_t cache_pos_ = 0;
  std::uint64_t cache_line_start_ = 0;
  std::uint32_t cache_col_ = 0;
  std::uint32_t line_ = 1;
  bool at_line_start_ = true;
  bool line_has_token_ = false;
  GrammarTier tier_;
  std::optional<LexError> error_;
};

}  // namespace qm
