// Operator and keyword codes, token texts and the TokenTable sink.

#include "lexer/token.hpp"

#include "support/internal_failure.hpp"

namespace qm {

namespace {

using O = OperatorCode;
using K = KeywordCode;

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

inline std::uint8_t kw(std::string_view text, std::string_view word, K code) noexcept {
  return text == word ? code_of(code) : 0;
}

}  // namespace

std::uint8_t operator_code(std::string_view t) noexcept {
  switch (t.size()) {
    case 1: return op1(t[0]);
    case 2: return op2(t[0], t[1]);
    case 3: return op3(t[0], t[1], t[2]);
    default: return 0;
  }
}

std::uint8_t keyword_code(std::string_view t) noexcept {
  if (t.empty() || t.size() > 8) return 0;
  switch (t[0]) {
    case 'F': return kw(t, "False", K::False);
    case 'N': return kw(t, "None", K::None);
    case 'T': return kw(t, "True", K::True);
    case '_': return kw(t, "_", K::Underscore);
    case 'a':
      switch (t.size()) {
        case 2: return kw(t, "as", K::As);
        case 3: return kw(t, "and", K::And);
        case 5: return t[1] == 's' ? kw(t, "async", K::Async) : kw(t, "await", K::Await);
        case 6: return kw(t, "assert", K::Assert);
        default: return 0;
      }
    case 'b': return kw(t, "break", K::Break);
    case 'c':
      switch (t.size()) {
        case 4: return kw(t, "case", K::Case);
        case 5: return kw(t, "class", K::Class);
        case 8: return kw(t, "continue", K::Continue);
        default: return 0;
      }
    case 'd': return t.size() == 3 ? (t[2] == 'f' ? kw(t, "def", K::Def) : kw(t, "del", K::Del)) : 0;
    case 'e':
      switch (t.size()) {
        case 4: return t[2] == 'i' ? kw(t, "elif", K::Elif) : kw(t, "else", K::Else);
        case 6: return kw(t, "except", K::Except);
        default: return 0;
      }
    case 'f':
      switch (t.size()) {
        case 3: return kw(t, "for", K::For);
        case 4: return kw(t, "from", K::From);
        case 7: return kw(t, "finally", K::Finally);
        default: return 0;
      }
    case 'g': return kw(t, "global", K::Global);
    case 'i':
      if (t.size() == 2) {
        switch (t[1]) {
          case 'f': return code_of(K::If);
          case 'n': return code_of(K::In);
          case 's': return code_of(K::Is);
          default: return 0;
        }
      }
      return kw(t, "import", K::Import);
    case 'l': return kw(t, "lambda", K::Lambda);
    case 'm': return kw(t, "match", K::Match);
    case 'n': return t.size() == 3 ? kw(t, "not", K::Not) : kw(t, "nonlocal", K::Nonlocal);
    case 'o': return kw(t, "or", K::Or);
    case 'p': return kw(t, "pass", K::Pass);
    case 'r': return t.size() == 5 ? kw(t, "raise", K::Raise) : kw(t, "return", K::Return);
    case 't': return t.size() == 3 ? kw(t, "try", K::Try) : kw(t, "type", K::Type);
    case 'w': return t.size() == 5 ? kw(t, "while", K::While) : kw(t, "with", K::With);
    case 'y': return kw(t, "yield", K::Yield);
    default: return 0;
  }
}

std::uint8_t token_code(TokenKind kind, std::string_view text) noexcept {
  if (kind == TokenKind::Op) return operator_code(text);
  if (kind == TokenKind::Name) return keyword_code(text);
  return 0;
}

std::string_view code_text(std::uint8_t code) noexcept {
  static constexpr std::string_view kTexts[] = {
      "",      "(",        ")",      "[",      "]",      "{",     "}",     ":",       ",",
      ";",     "+",        "-",      "*",      "/",      "|",     "&",     "<",       ">",
      "=",     ".",        "%",      "==",     "!=",     "<=",    ">=",    "~",       "^",
      "<<",    ">>",       "**",     "+=",     "-=",     "*=",    "/=",    "%=",      "&=",
      "|=",    "^=",       "<<=",    ">>=",    "**=",    "//",    "//=",   "@",       "@=",
      "->",    "...",      ":=",     "!",      "<>",     "False", "None",  "True",    "and",
      "as",    "assert",   "async",  "await",  "break",  "class", "continue", "def",  "del",
      "elif",  "else",     "except", "finally", "for",   "from",  "global", "if",     "import",
      "in",    "is",       "lambda", "nonlocal", "not",  "or",    "pass",  "raise",   "return",
      "try",   "while",    "with",   "yield",  "match",  "case",  "type",  "_"};
  static_assert(std::size(kTexts) == 89);
  return code < std::size(kTexts) ? kTexts[code] : std::string_view{};
}

namespace {

bool is_boundary(std::string_view source, std::uint64_t pos) {
  return pos >= source.size() || (static_cast<unsigned char>(source[pos]) & 0xC0) != 0x80;
}

void check_range(std::uint64_t start, std::uint64_t end, std::string_view source) {
  ensure(start <= end && end <= source.size(), "token range out of bounds");
  ensure(is_boundary(source, start) && is_boundary(source, end),
         "token range not on character boundaries");
}

}  // namespace

std::string_view token_text(const Token& token, std::string_view source) {
  check_range(token.start, token.end, source);
  if (token.text) return *token.text;
  return source.substr(token.start, token.end - token.start);
}

void TokenTable::reserve(std::size_t n) {
  kinds.reserve(n);
  locs.reserve(n);
  codes.reserve(n);
  depths.reserve(n);
  ranges.reserve(n);
}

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

void TokenTable::push_coded(Token&& t, std::uint8_t code) {
  switch (t.kind) {
    case TokenKind::NL:
      pending_comment = false;
      return;
    case TokenKind::Comment:
      pending_comment = true;
      comment_line = t.line;
      comment_col = t.col;
      comments.push_back({t.start, t.end});
      return;
    default: break;
  }
  const bool had_comment = pending_comment;
  pending_comment = false;
  const bool zero_width = t.start == t.end;
  Loc loc;
  if ((t.kind == TokenKind::Dedent || t.kind == TokenKind::EndOfFile) && t.start >= source.size() &&
      !keep_eof_position) {
    loc = {eof_line, eof_col, eof_line, eof_col};
  } else if (t.kind == TokenKind::Newline && !zero_width) {
    // A line break token lies on one line; its end column is its byte length on.
    std::uint32_t end_col = t.col + static_cast<std::uint32_t>(t.end - t.start);
    loc = had_comment ? Loc{comment_line, comment_col, t.line, end_col}
                      : Loc{t.line, t.col, t.line, end_col};
  } else if (t.kind == TokenKind::Newline && had_comment) {
    loc = {comment_line, comment_col, t.end_line, t.col};
  } else {
    loc = {t.line, t.col, t.end_line, t.end_col};
  }
  if (code == code_of(O::LPar) || code == code_of(O::LSqb) || code == code_of(O::LBrace)) {
    ++depth;
  } else if ((code == code_of(O::RPar) || code == code_of(O::RSqb) || code == code_of(O::RBrace)) &&
             depth > 0) {
    --depth;
  }
  if (t.text && !zero_width) text_overrides.push_back({kinds.size(), std::move(*t.text)});
  kinds.push_back(t.kind);
  locs.push_back(loc);
  codes.push_back(code);
  depths.push_back(static_cast<std::uint32_t>(depth));
  ranges.push_back({t.start, t.end});
}

}  // namespace qm
