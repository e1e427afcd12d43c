#pragma once
// Tokens as the lexer makes them, and the two places they go: the token list
// (character columns, for the formatter) and the parser's TokenTable (byte
// columns, parallel arrays).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/internal_failure.hpp"
#include "support/parse_error.hpp"
#include "support/pod_array.hpp"

namespace qm {

// Span of a token or a syntax-tree node: lines from 1, columns 0-based byte
// offsets within their line, the end exclusive.
struct Loc {
  std::uint32_t line = 0;
  std::uint32_t col = 0;
  std::uint32_t end_line = 0;
  std::uint32_t end_col = 0;
  friend bool operator==(const Loc&, const Loc&) = default;
};

// Fixed values: the parser, the lint road and the formatter test them.
enum class TokenKind : std::uint8_t {
  Name = 0,
  Number = 1,
  String = 2,
  Op = 3,
  Newline = 4,
  NL = 5,
  Comment = 6,
  Indent = 7,
  Dedent = 8,
  FStringStart = 9,
  FStringMiddle = 10,
  FStringEnd = 11,
  TStringStart = 12,
  TStringMiddle = 13,
  TStringEnd = 14,
  EndOfFile = 15,
};

// Code of an Op token in TokenTable::codes; 0 is "no code" (also "$", "?", "`").
enum class OperatorCode : std::uint8_t {
  None = 0,
  LPar = 1,          // (
  RPar = 2,          // )
  LSqb = 3,          // [
  RSqb = 4,          // ]
  LBrace = 5,        // {
  RBrace = 6,        // }
  Colon = 7,         // :
  Comma = 8,         // ,
  Semi = 9,          // ;
  Plus = 10,         // +
  Minus = 11,        // -
  Star = 12,         // *
  Slash = 13,        // /
  VBar = 14,         // |
  Amper = 15,        // &
  Less = 16,         // <
  Greater = 17,      // >
  Equal = 18,        // =
  Dot = 19,          // .
  Percent = 20,      // %
  EqEqual = 21,      // ==
  NotEqual = 22,     // !=
  LessEqual = 23,    // <=
  GreaterEqual = 24, // >=
  Tilde = 25,        // ~
  Circumflex = 26,   // ^
  LeftShift = 27,    // <<
  RightShift = 28,   // >>
  DoubleStar = 29,   // **
  PlusEqual = 30,    // +=
  MinusEqual = 31,   // -=
  StarEqual = 32,    // *=
  SlashEqual = 33,   // /=
  PercentEqual = 34, // %=
  AmperEqual = 35,   // &=
  VBarEqual = 36,    // |=
  CircumflexEqual = 37,  // ^=
  LeftShiftEqual = 38,   // <<=
  RightShiftEqual = 39,  // >>=
  DoubleStarEqual = 40,  // **=
  DoubleSlash = 41,      // //
  DoubleSlashEqual = 42, // //=
  At = 43,               // @
  AtEqual = 44,          // @=
  RArrow = 45,           // ->
  Ellipsis = 46,         // ...
  ColonEqual = 47,       // :=
  Exclamation = 48,      // !
  LessGreater = 49,      // <>
};

// Code of a keyword Name token in TokenTable::codes. 50..84 are the hard
// keywords (never names); 85..88 the soft keywords, names wherever a name fits.
enum class KeywordCode : std::uint8_t {
  False = 50, None = 51, True = 52, And = 53, As = 54, Assert = 55, Async = 56,
  Await = 57, Break = 58, Class = 59, Continue = 60, Def = 61, Del = 62,
  Elif = 63, Else = 64, Except = 65, Finally = 66, For = 67, From = 68,
  Global = 69, If = 70, Import = 71, In = 72, Is = 73, Lambda = 74,
  Nonlocal = 75, Not = 76, Or = 77, Pass = 78, Raise = 79, Return = 80,
  Try = 81, While = 82, With = 83, Yield = 84,
  Match = 85, Case = 86, Type = 87, Underscore = 88,
};

inline constexpr std::uint8_t FIRST_HARD_KEYWORD = 50;
inline constexpr std::uint8_t LAST_HARD_KEYWORD = 84;
inline constexpr std::uint8_t FIRST_SOFT_KEYWORD = 85;
inline constexpr std::uint8_t LAST_SOFT_KEYWORD = 88;

constexpr std::uint8_t code_of(OperatorCode c) noexcept { return static_cast<std::uint8_t>(c); }
constexpr std::uint8_t code_of(KeywordCode c) noexcept { return static_cast<std::uint8_t>(c); }
constexpr bool is_hard_keyword(std::uint8_t code) noexcept {
  return code >= FIRST_HARD_KEYWORD && code <= LAST_HARD_KEYWORD;
}
// The soft keywords' texts, in code order.
inline constexpr std::string_view SOFT_KEYWORD_TEXTS[] = {"_", "case", "match", "type"};

// Replacement fields of one f-string or t-string nest at most this deep
// (counting the outermost), through their format specifiers.
inline constexpr unsigned MAX_FIELD_NESTING = 3;

// Code of an operator text ("(" .. "<>"), 0 for any other text.
std::uint8_t operator_code(std::string_view text) noexcept;
// Code of a keyword text ("False" .. "_"), exact and case-sensitive; 0 otherwise.
std::uint8_t keyword_code(std::string_view text) noexcept;
// The code a token of this kind and text carries: operator codes for Op, keyword
// codes for Name, 0 for every other kind.
std::uint8_t token_code(TokenKind kind, std::string_view text) noexcept;
// The text of an operator or keyword code; empty for 0 and unknown codes.
std::string_view code_text(std::uint8_t code) noexcept;

// One token of the lexer's list output.
struct Token {
  // Absent: the text is the source slice start..end. Present where the text
  // differs from that slice or the token is an implicit one.
  std::optional<std::string> text;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint32_t line = 0;
  std::uint32_t col = 0;  // characters in the token list, bytes for the TokenTable
  std::uint32_t end_line = 0;
  std::uint32_t end_col = 0;
  TokenKind kind = TokenKind::EndOfFile;
};

// The token's owned text when present, otherwise its source slice. A token whose
// range is out of bounds or not on character boundaries is an internal failure.
std::string_view token_text(const Token& token, std::string_view source);

// The lexer's error: message, 1-based line, 1-based column in characters.
struct LexError {
  std::string message;
  std::uint32_t line = 0;
  std::uint32_t offset = 0;
  // Raised while an f-string or t-string was being read (its start read, its
  // end not yet). The parser's own error before that point is then reported
  // instead, as the interpreters do.
  bool in_fstring = false;
  ErrorKind kind = ErrorKind::Lexical;

  static LexError make(std::uint32_t line, std::uint32_t offset, std::string message,
                       ErrorKind kind = ErrorKind::Lexical) {
    return LexError{std::move(message), line, offset, false, kind};
  }
  // The same error as the parser reports it (an offset of 0: column 1).
  ParseError as_parse_error() const {
    ParseError e = ParseError::make(line, 0, message, kind);
    if (offset != 0) e.offset = offset;
    return e;
  }
  friend bool operator==(const LexError&, const LexError&) = default;
};

struct ByteRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// One token of the decoded text: byte offsets (end exclusive) and its kind. The
// lint road's list holds no NL and no Comment tokens, in source order.
struct SpannedToken {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  TokenKind kind{};
};

struct TextOverride {
  std::uint64_t index = 0;  // token index
  std::string text;
};

// A stored token's bytes and where it starts. A token that lies on one line,
// as wide in columns as in bytes, ends at column col + (end - start) of that
// line; any other has its Loc kept apart: its `line` is 0 (no line of text is
// line 0) and `col` is the Loc's index among the kept ones.
struct TokenSpan {  // (LineAppender writes it as two words: keep the field order)
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t line = 0;
  std::uint32_t col = 0;
};

// The byte ranges of the stored tokens, read from their spans.
class TokenRangeView {
 public:
  TokenRangeView() noexcept = default;
  TokenRangeView(const TokenSpan* spans, std::size_t size) noexcept : spans_(spans), size_(size) {}
  ByteRange operator[](std::size_t i) const noexcept { return {spans_[i].start, spans_[i].end}; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

 private:
  const TokenSpan* spans_ = nullptr;
  std::size_t size_ = 0;
};

// The Locs of the stored tokens (see TokenSpan).
class TokenLocView {
 public:
  TokenLocView() noexcept = default;
  TokenLocView(const TokenSpan* spans, const Loc* own_locs, std::size_t size) noexcept
      : spans_(spans), own_locs_(own_locs), size_(size) {}
  Loc operator[](std::size_t i) const noexcept {
    const TokenSpan& s = spans_[i];
    if (s.line == 0) [[unlikely]]
      return own_locs_[s.col];
    return Loc{s.line, s.col, s.line, s.col + (s.end - s.start)};
  }
  // From the start of token `first` to the end of token `last`.
  Loc between(std::size_t first, std::size_t last) const noexcept {
    const TokenSpan& a = spans_[first];
    const TokenSpan& b = spans_[last];
    Loc loc{a.line, a.col, b.line, b.col + (b.end - b.start)};
    if (a.line == 0) [[unlikely]] {
      loc.line = own_locs_[a.col].line;
      loc.col = own_locs_[a.col].col;
    }
    if (b.line == 0) [[unlikely]] {
      loc.end_line = own_locs_[b.col].end_line;
      loc.end_col = own_locs_[b.col].end_col;
    }
    return loc;
  }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

 private:
  const TokenSpan* spans_ = nullptr;
  const Loc* own_locs_ = nullptr;
  std::size_t size_ = 0;
};

// The parser's sink: parallel arrays, one entry per stored token. NL tokens are
// dropped, comments are recorded apart, and a Newline that ends a line with a
// trailing comment starts where that comment starts. The four token arrays
// share one capacity, checked once per token. Cleared arrays keep their blocks,
// so a table filled from arrays of an earlier parse allocates nothing. Byte
// offsets are 32-bit: the source is shorter than 4 GiB.
struct TokenTable {
  PodArray<TokenKind> kinds;
  PodArray<std::uint8_t> codes;    // OperatorCode, KeywordCode or 0
  PodArray<std::uint8_t> depths;   // bracket depth after the token (at most 200 brackets open)
  PodArray<TokenSpan> spans;
  std::vector<Loc> own_locs;                 // Locs that do not follow from their spans
  std::vector<TextOverride> text_overrides;  // increasing token index
  std::vector<ByteRange> comments;           // source order
  std::string_view source;
  bool pending_comment = false;
  std::uint32_t comment_line = 0;
  std::uint32_t comment_col = 0;
  std::uint32_t eof_line = 1;  // position of end-of-text tokens
  std::uint32_t eof_col = 0;
  std::int32_t depth = 0;
  bool keep_eof_position = false;

  std::size_t size() const noexcept { return kinds.size(); }
  TokenLocView locs() const noexcept { return {spans.data(), own_locs.data(), spans.size()}; }
  TokenRangeView ranges() const noexcept { return {spans.data(), spans.size()}; }
  // Reserves every token array for n tokens.
  void reserve(std::size_t n);
  // Empties every array, keeping their blocks, and resets the state.
  void clear() noexcept;
  // Stores a token (columns in bytes) by the rules above; the code is looked up
  // from its text.
  void push_token(Token&& token);
  // As push_token with the code already known (the lexer knows it).
  void push_coded(Token&& token, std::uint8_t code);
  // The common case, inline: a token of a kind other than NL, Comment, Newline,
  // Dedent and EndOfFile, with no owned text, at its own Loc.
  [[gnu::always_inline]] void push_plain(TokenKind kind, std::uint64_t start, std::uint64_t end, Loc loc,
                                         std::uint8_t code) {
    pending_comment = false;
    if (code >= 1 && code <= 6) [[unlikely]] {  // brackets: odd codes open, even codes close
      if (code & 1) {
        ++depth;
        ensure(depth <= 255, "bracket depth beyond the token table's range");
      } else if (depth > 0) {
        --depth;
      }
    }
    append(kind, loc, code, start, end);
  }
  // As push_plain for a token that lies on `line`, which starts at byte
  // `line_start`: its Loc follows from its bytes.
  [[gnu::always_inline]] void push_on_line(TokenKind kind, std::uint64_t start, std::uint64_t end,
                                           std::uint32_t line, std::uint64_t line_start, std::uint8_t code) {
    pending_comment = false;
    if (code >= 1 && code <= 6) [[unlikely]] {
      if (code & 1) {
        ++depth;
        ensure(depth <= 255, "bracket depth beyond the token table's range");
      } else if (depth > 0) {
        --depth;
      }
    }
    append_on_line(kind, code, start, end, line, line_start);
  }
  // A Newline token from start to end on `line` (starting at byte
  // `line_start`), placed as push_layout places it.
  [[gnu::always_inline]] void push_newline(std::uint64_t start, std::uint64_t end, std::uint32_t line,
                                           std::uint64_t line_start) {
    if (pending_comment || start == end) [[unlikely]] {
      const auto col = static_cast<std::uint32_t>(start - line_start);
      push_layout(TokenKind::Newline, start, end, Loc{line, col, line, col + 1});
      return;
    }
    append_on_line(TokenKind::Newline, 0, start, end, line, line_start);
  }
  // An NL, Newline, Dedent or EndOfFile token with no text of its own (the
  // lexer's layout tokens), placed by the rules above.
  void push_layout(TokenKind kind, std::uint64_t start, std::uint64_t end, Loc at) {
    if (kind == TokenKind::NL) {
      pending_comment = false;
      return;
    }
    const bool had_comment = pending_comment;
    pending_comment = false;
    const bool zero_width = start == end;
    Loc loc;
    if ((kind == TokenKind::Dedent || kind == TokenKind::EndOfFile) && start >= source.size() &&
        !keep_eof_position) {
      loc = {eof_line, eof_col, eof_line, eof_col};
    } else if (kind == TokenKind::Newline && !zero_width) {
      // A line break token lies on one line; its end column is its byte length on.
      const std::uint32_t end_col = at.col + static_cast<std::uint32_t>(end - start);
      loc = had_comment ? Loc{comment_line, comment_col, at.line, end_col} : Loc{at.line, at.col, at.line, end_col};
    } else if (kind == TokenKind::Newline && had_comment) {
      loc = {comment_line, comment_col, at.end_line, at.col};
    } else {
      loc = at;
    }
    append(kind, loc, 0, start, end);
  }

 private:
  [[gnu::always_inline]] void append(TokenKind kind, Loc loc, std::uint8_t code, std::uint64_t start,
                                     std::uint64_t end) {
    const auto s = static_cast<std::uint32_t>(start);
    const auto e = static_cast<std::uint32_t>(end);
    if (loc.line == 0 || loc.end_line != loc.line || loc.end_col - loc.col != e - s) [[unlikely]] {
      append_span(kind, code, TokenSpan{s, e, 0, keep_own_loc(loc)});
    } else {
      append_span(kind, code, TokenSpan{s, e, loc.line, loc.col});
    }
  }
  [[gnu::always_inline]] void append_on_line(TokenKind kind, std::uint8_t code, std::uint64_t start,
                                             std::uint64_t end, std::uint32_t line, std::uint64_t line_start) {
    append_span(kind, code,
                TokenSpan{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), line,
                          static_cast<std::uint32_t>(start - line_start)});
  }
  [[gnu::always_inline]] void append_span(TokenKind kind, std::uint8_t code, TokenSpan span) {
    const std::size_t n = kinds.size();
    if (n == kinds.capacity()) [[unlikely]]
      grow();
    // The wide fields first and the byte-sized ones last: a byte store may
    // alias anything, and would make the compiler reload the other arrays'
    // pointers after it.
    spans.data()[n] = span;
    const auto d = static_cast<std::uint8_t>(depth);
    kinds.data()[n] = kind;
    codes.data()[n] = code;
    depths.data()[n] = d;
    kinds.set_size_unchecked(n + 1);
    codes.set_size_unchecked(n + 1);
    depths.set_size_unchecked(n + 1);
    spans.set_size_unchecked(n + 1);
  }
  // Keeps a Loc that does not follow from its token's span; gives its index.
  [[gnu::noinline]] std::uint32_t keep_own_loc(Loc loc);
  void grow();
  friend class LineAppender;
};

// Appends tokens that lie on one line, as push_on_line does, with the arrays'
// ends and the bracket depth held in locals (registers, in a loop) until
// finish() stores them back. Nothing else may write to the table in between.
class LineAppender {
 public:
  LineAppender(TokenTable& table, std::uint32_t line, std::uint64_t line_start) noexcept
      : depth(table.depth), table_(table), line_word_(line - (line_start << 32)), first_(table.kinds.size()),
        size_(first_), capacity_(table.kinds.capacity()) {
    load();
  }
  // A token from start to end; `depth` is already the depth after it.
  [[gnu::always_inline]] void append(TokenKind kind, std::uint8_t code, std::uint64_t start,
                                     std::uint64_t end) {
    if (size_ == capacity_) [[unlikely]] {
      // Inline, so that the appender's address never escapes and its fields
      // stay in registers.
      store();
      table_.grow();
      capacity_ = table_.kinds.capacity();
      load();
    }
    // The span {start, end, line, start - line_start} as two little-endian
    // words (offsets are below 2^32).
    static_assert(sizeof(TokenSpan) == 16 && offsetof(TokenSpan, end) == 4 && offsetof(TokenSpan, col) == 12);
    static_assert(std::endian::native == std::endian::little);
    const std::uint64_t words[2] = {start | (end << 32), (start << 32) + line_word_};
    std::memcpy(static_cast<void*>(spans_ + size_), words, sizeof words);
    kinds_[size_] = kind;
    codes_[size_] = code;
    depths_[size_] = static_cast<std::uint8_t>(depth);
    ++size_;
  }
  // Tokens in the table, with those appended so far.
  std::size_t size() const noexcept { return size_; }
  // The tokens from now on lie on `line`, which starts at byte `line_start`.
  void next_line(std::uint32_t line, std::uint64_t line_start) noexcept {
    line_word_ = line - (line_start << 32);
  }
  // Stores the sizes and the depth; true when a token was appended.
  bool finish() noexcept {
    store();
    table_.depth = depth;
    if (size_ == first_) return false;
    table_.pending_comment = false;
    return true;
  }

  std::int32_t depth;

 private:
  void load() noexcept {
    spans_ = table_.spans.data();
    kinds_ = table_.kinds.data();
    codes_ = table_.codes.data();
    depths_ = table_.depths.data();
  }
  void store() noexcept {
    table_.kinds.set_size_unchecked(size_);
    table_.codes.set_size_unchecked(size_);
    table_.depths.set_size_unchecked(size_);
    table_.spans.set_size_unchecked(size_);
  }

  TokenTable& table_;
  TokenSpan* spans_;
  TokenKind* kinds_;
  std::uint8_t* codes_;
  std::uint8_t* depths_;
  std::uint64_t line_word_;  // line - (line_start << 32): the span's second word less start << 32
  std::size_t first_;
  std::size_t size_;
  std::size_t capacity_;
};

}  // namespace qm
