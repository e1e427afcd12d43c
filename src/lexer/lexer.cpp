// The tokenizer's main loop: lines, indentation, brackets, operators, names and
// comments, and the f-string field bookkeeping; strings and numbers are read by
// the scanners of strings.cpp and numbers.cpp.

#include "lexer/lexer.hpp"

#include <fmt/format.h>

#include <cstring>

#include "lexer/identifiers.hpp"
#include "lexer/lexer_impl.hpp"

namespace qm {

std::uint32_t count_chars(const char* p, std::size_t n) noexcept {
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    count += (static_cast<unsigned char>(p[i]) & 0xC0) != 0x80;
  }
  return count;
}

template <class Sink>
bool Lexer<Sink>::fail(std::uint32_t line, std::uint32_t offset, std::string message) {
  error_ = LexError::make(line, offset, std::move(message));
  return false;
}

template <class Sink>
bool Lexer<Sink>::run() {
  for (;;) {
    while (!modes_.empty() && !modes_.back().in_expr) {
      if (!scan_fstring_middle()) return false;
    }
    if (at_line_start_) {
      at_line_start_ = false;
      if (brackets_.empty() && !measure_indentation()) return false;
    }
    while (cursor_ < n_) {
      const char c = s_[cursor_];
      if (c != ' ' && c != '\t' && c != '\f') break;
      ++cursor_;
    }
    if (cursor_ >= n_) return end_of_text();

    const unsigned char c = static_cast<unsigned char>(s_[cursor_]);
    bool ok;
    if (is_ascii_letter(c) || c == '_' || c >= 0x80) {
      ok = name();
    } else if (is_ascii_digit(c) || (c == '.' && is_ascii_digit(at(cursor_ + 1)))) {
      const std::uint32_t col = column();
      ok = scan_number(cursor_, line_, col);
    } else {
      switch (c) {
        case '\n':
        case '\r': ok = line_break(); break;
        case '\'':
        case '"': {
          const std::uint32_t col = column();
          ok = scan_string(cursor_, line_, col, StringKind::Plain, false);
          break;
        }
        case '#': comment(); ok = true; break;
        case '\\': ok = continuation(); break;
        default: ok = op(); break;
      }
    }
    if (!ok) return false;
  }
}

template <class Sink>
bool Lexer<Sink>::measure_indentation() {
  std::uint32_t col = 0, alt = 0, cont = 0;
  for (;;) {
    if (cursor_ >= n_) return true;
    const char c = s_[cursor_];
    if (c == ' ') {
      ++col, ++alt, ++cursor_;
    } else if (c == '\t') {
      col = (col & ~7u) + 8;
      ++alt, ++cursor_;
    } else if (c == '\f') {
      col = alt = 0;
      ++cursor_;
    } else if (c == '\n' || c == '\r' || c == '#') {
      return true;
    } else if (c == '\\') {
      const unsigned char next = at(cursor_ + 1);
      const std::uint64_t brk = next == '\n' ? 1 : next == '\r' ? (at(cursor_ + 2) == '\n' ? 2 : 1) : 0;
      if (brk == 0 || cursor_ + 1 >= n_) {
        if constexpr (kParser) {
          return fail(line_, char_column() + 2,
                      cursor_ + 1 < n_ ? "unexpected character after line continuation character"
                                       : "unexpected EOF while parsing");
        }
        break;
      }
      if (cont == 0) cont = col;
      const std::uint32_t backslash_line = line_;
      const std::uint32_t backslash_col = char_column();
      cursor_ += 1 + brk;
      ++line_;
      line_start_ = cursor_;
      if (cursor_ >= n_) return fail(backslash_line, backslash_col + 2, "unexpected EOF while parsing");
    } else {
      break;
    }
  }
  if (cont != 0) col = alt = cont;

  const std::uint32_t top = indent_cols_.back();
  const std::uint32_t top_alt = indent_alt_cols_.back();
  if (col == top) {
    if (alt != top_alt) return fail(line_, 1, "inconsistent use of tabs and spaces in indentation");
  } else if (col > top) {
    if (alt <= top_alt) return fail(line_, 1, "inconsistent use of tabs and spaces in indentation");
    indent_cols_.push_back(col);
    indent_alt_cols_.push_back(alt);
    push(TokenKind::Indent, line_start_, line_, 0);
  } else {
    std::size_t i = indent_cols_.size() - 1;
    while (i > 0 && indent_cols_[i] > col) --i;
    if (indent_cols_[i] != col) {
      // The offset counts the line's characters and one for its line break,
      // whatever the break's form, also when the text ends without one.
      std::uint64_t end = cursor_;
      while (end < n_ && s_[end] != '\n' && s_[end] != '\r') ++end;
      return fail(line_, char_column_of(end) + 1, "unindent does not match any outer indentation level");
    }
    if (indent_alt_cols_[i] != alt) {
      return fail(line_, 1, "inconsistent use of tabs and spaces in indentation");
    }
    const std::uint32_t pos_col = column();
    while (indent_cols_.size() > i + 1) {
      indent_cols_.pop_back();
      indent_alt_cols_.pop_back();
      push_full(Token{std::string(), cursor_, cursor_, line_, pos_col, line_, pos_col, TokenKind::Dedent});
    }
  }
  return true;
}

template <class Sink>
bool Lexer<Sink>::line_break() {
  const bool is_newline = brackets_.empty() && line_has_token_;
  const std::uint64_t start = cursor_;
  const bool cr = s_[cursor_] == '\r';
  const bool crlf = cr && at(cursor_ + 1) == '\n';
  const std::uint32_t col = column();
  const std::uint32_t end_col = col + (cr ? 2 : 1);
  cursor_ += crlf ? 2 : 1;
  std::optional<std::string> text;
  if (!is_newline && cr && !crlf) text.emplace();
  push_full(Token{std::move(text), start, cursor_, line_, col, line_, end_col,
                  is_newline ? TokenKind::Newline : TokenKind::NL});
  ++line_;
  line_start_ = cursor_;
  if (brackets_.empty()) {
    at_line_start_ = true;
    line_has_token_ = false;
  }
  return true;
}

template <class Sink>
void Lexer<Sink>::comment() {
  const std::uint64_t start = cursor_;
  const std::uint32_t col = column();
  while (cursor_ < n_ && s_[cursor_] != '\n' && s_[cursor_] != '\r') ++cursor_;
  push(TokenKind::Comment, start, line_, col);
}

template <class Sink>
bool Lexer<Sink>::continuation() {
  const unsigned char next = at(cursor_ + 1);
  if constexpr (kParser) {
    // A backslash that runs into the end of the text with a bracket open: the
    // bracket is what is missing.
    const bool ends = cursor_ + 1 >= n_ || (cursor_ + 2 >= n_ && (next == '\n' || next == '\r')) ||
                      (cursor_ + 3 >= n_ && next == '\r' && at(cursor_ + 2) == '\n');
    if (ends && !brackets_.empty()) return never_closed();
  }
  if (cursor_ + 1 >= n_) return fail(line_, char_column() + 2, "unexpected EOF while parsing");
  if (next != '\n' && next != '\r') {
    return fail(line_, char_column() + 2, "unexpected character after line continuation character");
  }
  const std::uint32_t backslash_line = line_;
  const std::uint32_t backslash_col = char_column();
  cursor_ += (next == '\r' && at(cursor_ + 2) == '\n') ? 3 : 2;
  ++line_;
  line_start_ = cursor_;
  if (cursor_ >= n_) return fail(backslash_line, backslash_col + 2, "unexpected EOF while parsing");
  return true;
}

namespace {

constexpr unsigned kB = kPrefixB, kR = kPrefixR, kU = kPrefixU, kF = kPrefixF, kT = kPrefixT;

// Prefix letters of a tier-2 string prefix, one bit each; 0 when the name is
// no prefix (another character, or a letter twice).
unsigned prefix_bits(std::string_view name) {
  unsigned bits = 0;
  for (char ch : name) {
    unsigned bit;
    switch (ch | 0x20) {
      case 'b': bit = kB; break;
      case 'r': bit = kR; break;
      case 'u': bit = kU; break;
      case 'f': bit = kF; break;
      case 't': bit = kT; break;
      default: return 0;
    }
    if (static_cast<unsigned char>(ch) >= 0x80 || (bits & bit)) return 0;
    bits |= bit;
  }
  return bits;
}

}  // namespace

std::optional<std::pair<char, char>> check_prefix_pair(unsigned bits) {
  static constexpr struct { unsigned a, b; char ca, cb; } kPairs[] = {
      {kU, kB, 'u', 'b'}, {kU, kR, 'u', 'r'}, {kU, kF, 'u', 'f'}, {kU, kT, 'u', 't'},
      {kB, kF, 'b', 'f'}, {kB, kT, 'b', 't'}, {kF, kT, 'f', 't'}};
  for (const auto& p : kPairs) {
    if ((bits & p.a) && (bits & p.b)) return std::pair{p.ca, p.cb};
  }
  return std::nullopt;
}

std::optional<StringPrefix> classify_string_prefix(std::string_view name) {
  if (name.empty() || name.size() > 2) return std::nullopt;
  const char a = static_cast<char>(name[0] | 0x20);
  if (name.size() == 1) {
    switch (a) {
      case 'b':
      case 'u': return StringPrefix{false, false};
      case 'f': return StringPrefix{true, false};
      case 'r': return StringPrefix{false, true};
      default: return std::nullopt;
    }
  }
  const char b = static_cast<char>(name[1] | 0x20);
  if ((a == 'b' && b == 'r') || (a == 'r' && b == 'b')) return StringPrefix{false, true};
  if ((a == 'f' && b == 'r') || (a == 'r' && b == 'f')) return StringPrefix{true, true};
  return std::nullopt;
}

template <class Sink>
bool Lexer<Sink>::name() {
  const std::uint64_t start = cursor_;
  const std::uint32_t col = column();
  bool non_ascii = false;
  while (cursor_ < n_) {
    const unsigned char c = static_cast<unsigned char>(s_[cursor_]);
    if (is_name_ascii(c)) [[likely]] {
      ++cursor_;
    } else if (c >= 0x80) {
      non_ascii = true;
      cursor_ += utf8_length(c);
    } else {
      break;
    }
  }
  if (cursor_ > n_) cursor_ = n_;
  const std::string_view text(s_ + start, cursor_ - start);
  const unsigned char next = at(cursor_);
  if ((next == '\'' || next == '"') && text.size() <= 5 && !non_ascii) {
    if (tier_ == GrammarTier::Py314) {
      if (const unsigned bits = prefix_bits(text)) {
        if (auto pair = check_prefix_pair(bits)) {
          return fail(line_, char_column_of(start) + 1,
                      fmt::format("'{}' and '{}' prefixes are incompatible", pair->first, pair->second));
        }
        const StringKind kind = (bits & kT) ? StringKind::TString
                                : (bits & kF) ? StringKind::FString
                                              : StringKind::Plain;
        return scan_string(start, line_, col, kind, (bits & kR) != 0);
      }
    } else if (auto prefix = classify_string_prefix(text)) {
      return scan_string(start, line_, col, prefix->fstring ? StringKind::FString : StringKind::Plain,
                         prefix->raw);
    }
  }
  if constexpr (kParser) {
    if (non_ascii) {
      if (auto bad = check_identifier_chars(text, identifier_tables(tier_))) {
        return fail(line_, char_column_of(start) + bad->index + 1,
                    identifier_error_message(bad->code_point, tier_));
      }
    }
    push(TokenKind::Name, start, line_, col, keyword_code(text));
  } else {
    push(TokenKind::Name, start, line_, col);
  }
  line_has_token_ = true;
  return true;
}

template <class Sink>
bool Lexer<Sink>::op() {
  const std::uint64_t start = cursor_;
  const char c = s_[cursor_];
  if (!modes_.empty() && modes_.back().expr_start >= 0 &&
      (c == '!' || c == ':' || c == '{' || c == '}')) {
    FStringMode& m = modes_.back();
    const std::int32_t k = c == '{' ? m.depth : m.depth - 1;
    if (k == 0) m.spec = c != '{';
    if (c == ':' && k == m.expr_start) {
      m.in_expr = false;
      const std::uint32_t col = column();
      ++cursor_;
      push(TokenKind::Op, start, line_, col, code_of(OperatorCode::Colon));
      line_has_token_ = true;
      return true;
    }
  }

  const char c1 = static_cast<char>(at(cursor_ + 1));
  const char c2 = static_cast<char>(at(cursor_ + 2));
  std::uint8_t code = 0;
  unsigned len = 1;
  using O = OperatorCode;
  switch (c) {
    case '*':
    case '/': {
      const bool star = c == '*';
      if (c1 == c && c2 == '=') {
        len = 3, code = code_of(star ? O::DoubleStarEqual : O::DoubleSlashEqual);
      } else if (c1 == c) {
        len = 2, code = code_of(star ? O::DoubleStar : O::DoubleSlash);
      } else if (c1 == '=') {
        len = 2, code = code_of(star ? O::StarEqual : O::SlashEqual);
      } else {
        code = code_of(star ? O::Star : O::Slash);
      }
      break;
    }
    case '.':
      if (c1 == '.' && c2 == '.') len = 3, code = code_of(O::Ellipsis);
      else code = code_of(O::Dot);
      break;
    case '<':
      if (c1 == '<' && c2 == '=') len = 3, code = code_of(O::LeftShiftEqual);
      else if (c1 == '<') len = 2, code = code_of(O::LeftShift);
      else if (c1 == '=') len = 2, code = code_of(O::LessEqual);
      else if (c1 == '>') len = 2, code = code_of(O::LessGreater);
      else code = code_of(O::Less);
      break;
    case '>':
      if (c1 == '>' && c2 == '=') len = 3, code = code_of(O::RightShiftEqual);
      else if (c1 == '>') len = 2, code = code_of(O::RightShift);
      else if (c1 == '=') len = 2, code = code_of(O::GreaterEqual);
      else code = code_of(O::Greater);
      break;
    case '-':
      if (c1 == '=') len = 2, code = code_of(O::MinusEqual);
      else if (c1 == '>') len = 2, code = code_of(O::RArrow);
      else code = code_of(O::Minus);
      break;
    case '!': case '%': case '&': case '+': case ':': case '=': case '@': case '^': case '|':
      if (c1 == '=') len = 2, code = operator_code(std::string_view(s_ + cursor_, 2));
      else code = operator_code(std::string_view(&c, 1));
      break;
    case '~': case '(': case ')': case '[': case ']': case '{': case '}': case ',': case ';':
      code = operator_code(std::string_view(&c, 1));
      break;
    case '$': case '?': case '`':
      break;
    default:  // an ASCII control character or DEL
      return fail(line_, char_column() + 1,
                  fmt::format("invalid non-printable character U+{:04X}", static_cast<unsigned>(c)));
  }

  if (c == '(' || c == '[' || c == '{') {
    if constexpr (kParser) {
      if (brackets_.size() >= MAX_BRACKET_NESTING) {
        return fail(line_, char_column() + 1, "too many nested parentheses");
      }
    }
    brackets_.push_back(OpenBracket{line_start_, line_, c, cursor_});
    if (!modes_.empty()) ++modes_.back().depth;
  } else if (c == ')' || c == ']' || c == '}') {
    if (!modes_.empty() && modes_.back().depth == 0 && (c == '}' || tier_ != GrammarTier::Py312)) {
      // A closing bracket with no field open (Python 3.12 lets ")" and "]"
      // through). The parser's lexer has refused the mismatched bracket that
      // can lead here already.
      const char kind = modes_.back().template_ ? 't' : 'f';
      return fail(line_, char_column() + 1,
                  c == '}' ? fmt::format("{}-string: single '}}' is not allowed", kind)
                           : fmt::format("{}-string: unmatched '{}'", kind, c));
    }
    if (!brackets_.empty()) {
      const OpenBracket open = brackets_.back();
      brackets_.pop_back();
      if constexpr (kParser) {
        const char want = open.ch == '(' ? ')' : open.ch == '[' ? ']' : '}';
        if (c != want && !modes_.empty() && modes_.back().depth == modes_.back().expr_start + 1) {
          // The bracket open is the "{" of a replacement field.
          return fail(line_, char_column() + 1,
                      fmt::format("{}-string: unmatched '{}'", modes_.back().template_ ? 't' : 'f', c));
        }
        if (c != want) {
          std::string message = fmt::format(
              "closing parenthesis '{}' does not match opening parenthesis '{}'", c, open.ch);
          if (open.line != line_) message += fmt::format(" on line {}", open.line);
          return fail(line_, char_column() + 1, std::move(message));
        }
      }
    } else if constexpr (kParser) {
      return fail(line_, char_column() + 1, fmt::format("unmatched '{}'", c));
    }
    if (!modes_.empty()) {
      FStringMode& m = modes_.back();
      --m.depth;
      if (c == '}' && m.depth == m.expr_start) {
        --m.expr_start;
        m.in_expr = false;
      }
    }
  }
  const std::uint32_t col = column();
  cursor_ += len;
  push(TokenKind::Op, start, line_, col, code);
  line_has_token_ = true;
  return true;
}

template <class Sink>
bool Lexer<Sink>::never_closed() {
  const OpenBracket& b = brackets_.back();
  return fail(b.line, char_column_of(b.offset, b.line_start) + 1, fmt::format("'{}' was never closed", b.ch));
}

template <class Sink>
bool Lexer<Sink>::end_of_text() {
  if (!brackets_.empty()) {
    if constexpr (kParser) {
      return never_closed();
    } else {
      const std::uint32_t line = ends_with_break() && line_ > 1 ? line_ - 1 : line_;
      return fail(line, char_column() + 1, "unexpected EOF in multi-line statement");
    }
  }
  if constexpr (kParser) {
    // Position of the end-of-text tokens: the last line that holds text.
    std::uint64_t last_start = line_start_;
    std::uint32_t last_line = line_;
    if (ends_with_break()) {
      --last_line;
      std::uint64_t end = n_ - 1;
      if (s_[end] == '\n' && end > 0 && s_[end - 1] == '\r') --end;
      last_start = end;
      while (last_start > 0 && s_[last_start - 1] != '\n' && s_[last_start - 1] != '\r') --last_start;
      sink_.eof_col = static_cast<std::uint32_t>(end - last_start);
    } else {
      sink_.eof_col = static_cast<std::uint32_t>(n_ - last_start);
    }
    sink_.eof_line = n_ == 0 ? 1 : last_line;
  }
  if (line_has_token_ || (n_ > 0 && !ends_with_break())) {
    const std::uint32_t col = column();
    push_full(Token{std::string(), n_, n_, line_, col, line_, col + 1,
                    line_has_token_ ? TokenKind::Newline : TokenKind::NL});
  }
  const std::uint32_t end_line = n_ == 0 ? 1 : ends_with_break() ? line_ : line_ + 1;
  while (indent_cols_.size() > 1) {
    indent_cols_.pop_back();
    indent_alt_cols_.pop_back();
    push_full(Token{std::string(), n_, n_, end_line, 0, end_line, 0, TokenKind::Dedent});
  }
  push_full(Token{std::string(), n_, n_, end_line, 0, end_line, 0, TokenKind::EndOfFile});
  return true;
}

std::expected<std::vector<Token>, LexError> tokenize(std::string_view source, GrammarTier tier) {
  std::vector<Token> tokens;
  tokens.reserve(source.size() / 6 + 16);
  TokenList sink{tokens};
  Lexer<TokenList> lexer(sink, source, tier);
  if (!lexer.run()) return std::unexpected(std::move(*lexer.error()));
  return tokens;
}

std::expected<std::vector<Token>, LexError> tokenize(std::string_view source) {
  return tokenize(source, current_grammar_tier());
}

LexedTokens lex_for_parser(std::string_view source, GrammarTier tier) {
  LexedTokens out;
  TokenTable& table = out.table;
  table.source = source;
  table.reserve(source.size() / 6 + 16);
  Lexer<TokenTable> lexer(table, source, tier);
  if (!lexer.run()) {
    LexError& error = *lexer.error();
    table.keep_eof_position = true;
    table.push_token(Token{std::string(), source.size(), source.size(), error.line, 0, error.line, 0,
                           TokenKind::EndOfFile});
    table.keep_eof_position = false;
    out.error = std::move(error);
  }
  return out;
}

template class Lexer<TokenList>;
template class Lexer<TokenTable>;

}  // namespace qm
