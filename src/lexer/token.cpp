// Operator and keyword codes, token texts and the TokenTable sink.

#include "lexer/token.hpp"

#include "lexer/keyword_hash.hpp"

#include "support/internal_failure.hpp"

namespace qm {

namespace {

using O = OperatorCode;
using K = KeywordCode;

// Gives the code of a one-character operator, and 0 for any other character. OperatorCode reserves
// 0 as "no code", so '$', '?' and '`' come out as 0.
constexpr std::uint8_t op1(char c) noexcept {
  switch (c) {
    case '(': return code_of(O::LPar);
    case ')': return code_of(O::RPar);
    case '[': return code_of(O::LSqb);
    case ']': return code_of(O::RSqb);
    case '{': return code_of(O::LBrace);
    case '}': return code_of(O::RBrace);
    case ':': return code_of(O::Colon);
    case ',': return code_of(O::Comma);
    case ';': return code_of(O::Semi);
    case '+': return code_of(O::Plus);
    case '-': return code_of(O::Minus);
    case '*': return code_of(O::Star);
    case '/': return code_of(O::Slash);
    case '|': return code_of(O::VBar);
    case '&': return code_of(O::Amper);
    case '<': return code_of(O::Less);
    case '>': return code_of(O::Greater);
    case '=': return code_of(O::Equal);
    case '.': return code_of(O::Dot);
    case '%': return code_of(O::Percent);
    case '~': return code_of(O::Tilde);
    case '^': return code_of(O::Circumflex);
    case '@': return code_of(O::At);
    case '!': return code_of(O::Exclamation);
    default: return 0;
  }
}

// Two-character operators ending in "=": the code for the first character.
constexpr std::uint8_t op_eq(char c) noexcept {
  switch (c) {
    case '=': return code_of(O::EqEqual);
    case '!': return code_of(O::NotEqual);
    case '<': return code_of(O::LessEqual);
    case '>': return code_of(O::GreaterEqual);
    case '+': return code_of(O::PlusEqual);
    case '-': return code_of(O::MinusEqual);
    case '*': return code_of(O::StarEqual);
    case '/': return code_of(O::SlashEqual);
    case '%': return code_of(O::PercentEqual);
    case '&': return code_of(O::AmperEqual);
    case '|': return code_of(O::VBarEqual);
    case '^': return code_of(O::CircumflexEqual);
    case '@': return code_of(O::AtEqual);
    case ':': return code_of(O::ColonEqual);
    default: return 0;
  }
}

// The '=' test runs first, so "<=" is LessEqual and "==" is EqEqual before doubled characters are
// tried. After that only "<<", ">>", "**", "//", "->" and "<>" have codes; any other pair, such as
// "+-", gives 0.
constexpr std::uint8_t op2(char a, char b) noexcept {
  if (b == '=') return op_eq(a);
  if (a == b) {
    switch (a) {
      case '<': return code_of(O::LeftShift);
      case '>': return code_of(O::RightShift);
      case '*': return code_of(O::DoubleStar);
      case '/': return code_of(O::DoubleSlash);
      default: return 0;
    }
  }
  if (a == '-' && b == '>') return code_of(O::RArrow);
  if (a == '<' && b == '>') return code_of(O::LessGreater);
  return 0;
}

// "..." is the only three-character operator that does not end in '='. The others are a doubled
// character plus '=', so "**=" gives DoubleStarEqual, while "!==" (a != b) and "===" (no case for
// '=') give 0.
constexpr std::uint8_t op3(char a, char b, char c) noexcept {
  if (a == '.' && b == '.' && c == '.') return code_of(O::Ellipsis);
  if (c != '=' || a != b) return 0;
  switch (a) {
    case '<': return code_of(O::LeftShiftEqual);
    case '>': return code_of(O::RightShiftEqual);
    case '*': return code_of(O::DoubleStarEqual);
    case '/': return code_of(O::DoubleSlashEqual);
    default: return 0;
  }
}

}  // namespace

// Dispatches on length, so the text must be exactly the operator. Empty text gives 0, and so does
// text longer than three characters even when it starts with a valid operator.
std::uint8_t operator_code(std::string_view t) noexcept {
  switch (t.size()) {
    case 1: return op1(t[0]);
    case 2: return op2(t[0], t[1]);
    case 3: return op3(t[0], t[1], t[2]);
    default: return 0;
  }
}

std::uint8_t keyword_code(std::string_view t) noexcept { return keyword_code_inline(t); }

// Only Op and Name tokens carry codes. A Name that is not a keyword gets 0 from keyword_code, the
// same as every other kind.
std::uint8_t token_code(TokenKind kind, std::string_view text) noexcept {
  if (kind == TokenKind::Op) return operator_code(text);
  if (kind == TokenKind::Name) return keyword_code(text);
  return 0;
}

// The size check turns any code past the end of CODE_TEXTS into an empty view instead of a read
// beyond the table.
std::string_view code_text(std::uint8_t code) noexcept {
  return code < std::size(CODE_TEXTS) ? CODE_TEXTS[code] : std::string_view{};
}

namespace {

// A UTF-8 continuation byte has its top two bits set to 10 (0x80..0xBF). A position at or past the
// end counts as a boundary, so an end offset equal to the source size passes.
bool is_boundary(std::string_view source, std::uint64_t pos) {
  return pos >= source.size() || (static_cast<unsigned char>(source[pos]) & 0xC0) != 0x80;
}

void check_range(std::uint64_t start, std::uint64_t end, std::string_view source) {
  ensure(start <= end && end <= source.size(), "token range out of bounds");
  ensure(is_boundary(source, start) && is_boundary(source, end),
         "token range not on character boundaries");
}

}  // namespace

// The range is checked before the owned text is returned, so a token with a bad range fails even
// when it carries its own text.
std::string_view token_text(const Token& token, std::string_view source) {
  check_range(token.start, token.end, source);
  if (token.text) return *token.text;
  return source.substr(token.start, token.end - token.start);
}

void TokenTable::reserve(std::size_t n) {
  kinds.reserve(n);
  codes.reserve(n);
  depths.reserve(n);
  spans.reserve(n);
}

std::uint32_t TokenTable::keep_own_loc(Loc loc) {
  own_locs.push_back(loc);
  return static_cast<std::uint32_t>(own_locs.size() - 1);
}

// Only the capacity of kinds is read, because reserve grows all four arrays together and
// append_span checks that one capacity. Growth starts at 64 and then doubles: 64, 128, 256.
void TokenTable::grow() {
  const std::size_t cap = kinds.capacity();
  reserve(cap < 64 ? 64 : cap * 2);
}

// After this, source is empty. A Name or Op token with a non-empty range will then fail
// check_range in push_token until source is set again.
void TokenTable::clear() noexcept {
  kinds.clear();
  codes.clear();
  depths.clear();
  spans.clear();
  own_locs.clear();
  text_overrides.clear();
  comments.clear();
  source = {};
  pending_comment = false;
  comment_line = comment_col = 0;
  eof_line = 1;
  eof_col = 0;
  depth = 0;
  keep_eof_position = false;
}

// Only Name and Op tokens are range-checked and looked up. When a token has owned text, that text
// is coded instead of the source slice.
void TokenTable::push_token(Token&& token) {
  std::uint8_t code = 0;
  if (token.kind == TokenKind::Name || token.kind == TokenKind::Op) {
    check_range(token.start, token.end, source);
    std::string_view text =
        token.text ? std::string_view(*token.text)
                   : source.substr(token.start, token.end - token.start);
    code = token_code(token.kind, text);
  }
  push_coded(std::move(token), code);
}

// A comment is not stored as a token. pending_comment and its position let the next Newline start
// where the comment starts, and any other stored token clears that flag again.
void TokenTable::push_coded(Token&& t, std::uint8_t code) {
  switch (t.kind) {
    case TokenKind::Comment:
      pending_comment = true;
      comment_line = t.line;
      comment_col = t.col;
      comments.push_back({t.start, t.end});
      return;
    case TokenKind::NL:
    case TokenKind::Newline:
    case TokenKind::Dedent:
    case TokenKind::EndOfFile:
      // Their texts (a lone carriage return, the empty text of an implicit
      // token) are never read by the parser.
      push_layout(t.kind, t.start, t.end, Loc{t.line, t.col, t.end_line, t.end_col});
      return;
    default: break;
  }
  // kinds.size() is taken before push_plain appends, so it is the new token's index, which keeps
  // text_overrides in increasing order. A zero-width token's owned text is dropped.
  if (t.text && t.start != t.end) text_overrides.push_back({kinds.size(), std::move(*t.text)});
  push_plain(t.kind, t.start, t.end, Loc{t.line, t.col, t.end_line, t.end_col}, code);
}

}  // namespace qm
