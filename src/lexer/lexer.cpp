// The tokenizer's main loop and its entries: lines, indentation, comments,
// continuations and the end of the text. Names and operators are read in
// names_operators.cpp, strings in strings.cpp and numbers in numbers.cpp.

#include "lexer/lexer.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include <fmt/format.h>

#include "lexer/keyword_hash.hpp"
#include "lexer/lexer_impl.hpp"
#include "support/work_counter.hpp"

namespace qm {

// Whole texts lexed, by entry: the formatter's growth tests read how often one
// call lexes.
WorkCounter LEXER_LIST_RUNS("lexer runs for a token list");
WorkCounter LEXER_TABLE_RUNS("lexer runs for the parser");

template <class Sink>
bool Lexer<Sink>::fail(std::uint32_t line, std::uint32_t offset, std::string message, ErrorKind kind) {
  error_ = LexError::make(line, offset, std::move(message), kind);
  error_->in_fstring = !modes_.empty();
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
    if constexpr (kParser) {
      if (modes_.empty()) {
        simple_tokens();
        // Stopped at the start of a line whose indentation is to be measured.
        if (at_line_start_) continue;
      }
    }
    std::uint64_t i = cursor_;
    while (i < n_ && kBlank[static_cast<unsigned char>(s_[i])]) ++i;
    cursor_ = i;
    if (cursor_ >= n_) return end_of_text();

    const unsigned char c = static_cast<unsigned char>(s_[cursor_]);
    bool ok;
    switch (kByteClass[c]) {
      case ByteClass::Name:
      case ByteClass::WideName: ok = name(); break;
      case ByteClass::Dot:
        if (!is_ascii_digit(at(cursor_ + 1))) {
          ok = op();
          break;
        }
        [[fallthrough]];
      case ByteClass::Digit: {
        const std::uint32_t col = column();
        ok = scan_number(cursor_, line_, col);
        break;
      }
      case ByteClass::LineBreak: ok = line_break(); break;
      case ByteClass::Quote: {
        const std::uint32_t col = column();
        ok = scan_string(cursor_, line_, col, StringKind::Plain, false);
        break;
      }
      case ByteClass::Hash: comment(); ok = true; break;
      case ByteClass::Backslash: ok = continuation(); break;
      default:
        ok = op();
        // A field's ":" (format specifier) or closing "}" hands the mode back
        // to literal text; note whether that text follows a nested field.
        if (ok && (c == ':' || c == '}') && !modes_.empty() && !modes_.back().in_expr) {
          FStringMode& m = modes_.back();
          m.field_closed_in_spec = c == '}' && m.expr_start >= 0 && tier_ != GrammarTier::Py312;
        }
        break;
    }
    if (!ok) return false;
  }
}

// The tokens that make most of a line: names, plain decimal integers,
// operators of one character and brackets, one after another with blanks
// between, read in one loop straight into the table; and "\n" line breaks
// where the next line keeps the indentation (inside brackets, or outside every
// indented block when it starts with no blank and no backslash). Stops on the
// first thing that needs the main loop (a string, a comment, a longer
// operator, a name with non-ASCII characters, a bracket that is refused, a
// "\r", a line that may change the indentation, ...) with the cursor on it,
// and leaves that to the main loop. Every token read here is the one the main
// loop would read, with the same code and depth. For the parser's table,
// outside f-strings and t-strings.
template <class Sink>
void Lexer<Sink>::simple_tokens() {
  if constexpr (kParser) {
    const char* const s = s_;
    const std::uint64_t n = n_;
    std::uint64_t i = cursor_;
    LineAppender out(sink_, line_, line_start_);
    // Whether the logical line holds a token: one read before this loop, or
    // one appended since it began.
    bool earlier = line_has_token_;
    std::size_t line_first = out.size();
    auto has_token = [&] { return earlier || out.size() != line_first; };
    while (i < n) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      const std::uint64_t start = i;
      switch (kByteClass[c]) {
        case ByteClass::Blank:
          ++i;
          continue;
        case ByteClass::Name: {
          ++i;
          while (i < n && is_name_ascii(static_cast<unsigned char>(s[i]))) ++i;
          // Non-ASCII characters to check, or a string prefix: the main loop's.
          if (i < n && kNameBreaks[static_cast<unsigned char>(s[i])]) break;
          const std::uint64_t length = i - start;
          std::uint8_t code = 0;
          if (length <= 8 && might_be_keyword(c, length)) {
            code = start + 8 <= n ? keyword_code_in_buffer({s + start, length})
                                  : keyword_code_inline({s + start, length});
          }
          out.append(TokenKind::Name, code, start, i);
          continue;
        }
        case ByteClass::Digit: {
          // As scan_number's common case: "0" or digits with no leading zero,
          // followed by nothing a number could go on with.
          ++i;
          if (c != '0') {
            while (i < n && is_ascii_digit(static_cast<unsigned char>(s[i]))) ++i;
          }
          if (i < n && (is_name_ascii(static_cast<unsigned char>(s[i])) || s[i] == '.')) break;
          out.append(TokenKind::Number, 0, start, i);
          continue;
        }
        case ByteClass::Single:
          ++i;
          out.append(TokenKind::Op, single_operator_code(static_cast<char>(c)), start, i);
          continue;
        case ByteClass::Extendable:
          if (i + 1 < n && kOperatorSecond[static_cast<unsigned char>(s[i + 1])]) break;
          ++i;
          out.append(TokenKind::Op, single_operator_code(static_cast<char>(c)), start, i);
          continue;
        case ByteClass::Dot:
          if (i + 1 < n && kDotBreaks[static_cast<unsigned char>(s[i + 1])]) break;
          ++i;
          out.append(TokenKind::Op, code_of(OperatorCode::Dot), start, i);
          continue;
        case ByteClass::OpenBracket:
          if (brackets_.size() >= MAX_BRACKET_NESTING) break;
          brackets_.push_back(OpenBracket{line_start_, line_, static_cast<char>(c), start});
          ++out.depth;
          ensure(out.depth <= 255, "bracket depth beyond the token table's range");
          ++i;
          out.append(TokenKind::Op, single_operator_code(static_cast<char>(c)), start, i);
          continue;
        case ByteClass::CloseBracket: {
          const char open = c == ')' ? '(' : c == ']' ? '[' : '{';
          if (brackets_.empty() || brackets_.back().ch != open) break;
          brackets_.pop_back();
          if (out.depth > 0) --out.depth;
          ++i;
          out.append(TokenKind::Op, single_operator_code(static_cast<char>(c)), start, i);
          continue;
        }
        case ByteClass::LineBreak: {
          // As line_break() reads a "\n" (a comment waiting for the Newline
          // is the main loop's).
          if (c != '\n' || sink_.pending_comment) break;
          const bool outside = brackets_.empty();
          if (outside && has_token()) out.append(TokenKind::Newline, 0, start, start + 1);
          ++i;
          ++line_;
          line_start_ = i;
          out.next_line(line_, line_start_);
          if (outside) {
            earlier = false;
            line_first = out.size();
            // As measure_indentation() takes a line outside every indented
            // block that starts with no blank and no backslash: unchanged.
            if (i >= n || indent_cols_.size() != 1 || kBlank[static_cast<unsigned char>(s[i])] || s[i] == '\\') {
              at_line_start_ = true;
              break;
            }
          }
          continue;
        }
        case ByteClass::Other:
        case ByteClass::WideName:
        case ByteClass::Quote:
        case ByteClass::Hash:
        case ByteClass::Backslash: break;
        default: __builtin_unreachable();
      }
      // The token at `start` is the main loop's (after a line break taken
      // here, the next line's start is).
      if (!at_line_start_) i = start;
      break;
    }
    cursor_ = i;
    out.finish();
    line_has_token_ = has_token();
  }
}

template <class Sink>
bool Lexer<Sink>::measure_indentation() {
  if (cursor_ < n_ && indent_cols_.size() == 1) {
    // Outside every indented block, a line that starts with no blank and no
    // backslash keeps the indentation as it is.
    const char c = s_[cursor_];
    if (c != ' ' && c != '\t' && c != '\f' && c != '\\') return true;
  }
  std::uint32_t col = 0, alt = 0, cont = 0;
  {
    // The common case first, in a register: a run of spaces, eight at a
    // time while eight bytes remain.
    std::uint64_t i = cursor_;
    while (i + 8 <= n_) {
      std::uint64_t word;
      std::memcpy(&word, s_ + i, 8);
      word ^= 0x2020202020202020ull;  // spaces become zero bytes
      if (word != 0) {
        i += static_cast<std::uint64_t>(std::countr_zero(word)) / 8;  // little-endian: the first non-space
        break;
      }
      i += 8;
    }
    while (i < n_ && s_[i] == ' ') ++i;
    col = alt = static_cast<std::uint32_t>(i - cursor_);
    cursor_ = i;
  }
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
          if (cursor_ + 1 < n_) {
            return fail(line_, char_column() + 2, "unexpected character after line continuation character",
                        ErrorKind::AfterContinuation);
          }
          return fail(line_, char_column() + 2, "unexpected EOF while parsing", ErrorKind::UnexpectedEof);
        }
        break;
      }
      if (cont == 0) cont = col;
      const std::uint32_t backslash_line = line_;
      const std::uint32_t backslash_col = char_column();
      cursor_ += 1 + brk;
      ++line_;
      line_start_ = cursor_;
      if (cursor_ >= n_) return fail(backslash_line, backslash_col + 2, "unexpected EOF while parsing", ErrorKind::UnexpectedEof);
    } else {
      break;
    }
  }
  if (cont != 0) col = alt = cont;

  const std::uint32_t top = indent_cols_.back();
  const std::uint32_t top_alt = indent_alt_cols_.back();
  if (col == top) {
    if (alt != top_alt) return fail(line_, 1, "inconsistent use of tabs and spaces in indentation", ErrorKind::Indentation);
  } else if (col > top) {
    if (alt <= top_alt) return fail(line_, 1, "inconsistent use of tabs and spaces in indentation", ErrorKind::Indentation);
    if (indent_cols_.size() >= MAX_INDENTATION_LEVELS) {
      return fail(line_, 1, "too many levels of indentation", ErrorKind::Indentation);
    }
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
      return fail(line_, char_column_of(end) + 1, "unindent does not match any outer indentation level",
                  ErrorKind::Indentation);
    }
    if (indent_alt_cols_[i] != alt) {
      return fail(line_, 1, "inconsistent use of tabs and spaces in indentation", ErrorKind::Indentation);
    }
    const std::uint32_t pos_col = column();
    while (indent_cols_.size() > i + 1) {
      indent_cols_.pop_back();
      indent_alt_cols_.pop_back();
      push_layout(TokenKind::Dedent, cursor_, cursor_, Loc{line_, pos_col, line_, pos_col}, true);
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
  if constexpr (kParser) {
    // The parser's table drops NL tokens; a Newline's end column is its byte length on.
    cursor_ += crlf ? 2 : 1;
    if (is_newline) {
      sink_.push_newline(start, cursor_, line_, line_start_);
    } else {
      sink_.pending_comment = false;
    }
  } else {
    const std::uint32_t col = column();
    const std::uint32_t end_col = col + (cr ? 2 : 1);
    cursor_ += crlf ? 2 : 1;
    push_layout(is_newline ? TokenKind::Newline : TokenKind::NL, start, cursor_, Loc{line_, col, line_, end_col},
                !is_newline && cr && !crlf);
  }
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
  std::uint64_t i = cursor_;
  while (i < n_ && s_[i] != '\n' && s_[i] != '\r') ++i;
  cursor_ = i;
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
  if (cursor_ + 1 >= n_) return fail(line_, char_column() + 2, "unexpected EOF while parsing", ErrorKind::UnexpectedEof);
  if (next != '\n' && next != '\r') {
    return fail(line_, char_column() + 2, "unexpected character after line continuation character",
                ErrorKind::AfterContinuation);
  }
  const std::uint32_t backslash_line = line_;
  const std::uint32_t backslash_col = char_column();
  cursor_ += (next == '\r' && at(cursor_ + 2) == '\n') ? 3 : 2;
  ++line_;
  line_start_ = cursor_;
  if (cursor_ >= n_) return fail(backslash_line, backslash_col + 2, "unexpected EOF while parsing", ErrorKind::UnexpectedEof);
  return true;
}

template <class Sink>
bool Lexer<Sink>::never_closed() {
  const OpenBracket& b = brackets_.back();
  return fail(b.line, char_column_of(b.offset, b.line_start) + 1, fmt::format("'{}' was never closed", b.ch),
              ErrorKind::UnclosedBracket);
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
    push_layout(line_has_token_ ? TokenKind::Newline : TokenKind::NL, n_, n_, Loc{line_, col, line_, col + 1},
                true);
  }
  const std::uint32_t end_line = n_ == 0 ? 1 : ends_with_break() ? line_ : line_ + 1;
  while (indent_cols_.size() > 1) {
    indent_cols_.pop_back();
    indent_alt_cols_.pop_back();
    push_layout(TokenKind::Dedent, n_, n_, Loc{end_line, 0, end_line, 0}, true);
  }
  push_layout(TokenKind::EndOfFile, n_, n_, Loc{end_line, 0, end_line, 0}, true);
  return true;
}

std::expected<std::vector<Token>, LexError> tokenize(std::string_view source, GrammarTier tier) {
  std::vector<Token> tokens;
  tokens.reserve(source.size() / 6 + 16);
  if (auto error = tokenize_each(source, tier, [&](Token&& token) { tokens.push_back(std::move(token)); })) {
    return std::unexpected(std::move(*error));
  }
  return tokens;
}

std::optional<LexError> tokenize_each(std::string_view source, GrammarTier tier, TokenSink sink) {
  LEXER_LIST_RUNS.add(1);
  TokenList list{sink};
  Lexer<TokenList> lexer(list, source, tier);
  if (!lexer.run()) return std::move(*lexer.error());
  return std::nullopt;
}

std::expected<std::vector<Token>, LexError> tokenize(std::string_view source) {
  return tokenize(source, current_grammar_tier());
}

LexedTokens lex_for_parser(std::string_view source, GrammarTier tier) {
  return lex_for_parser(source, tier, TokenTable{});
}

LexedTokens lex_for_parser(std::string_view source, GrammarTier tier, TokenTable&& storage) {
  LEXER_TABLE_RUNS.add(1);
  LexedTokens out{std::move(storage), std::nullopt};
  TokenTable& table = out.table;
  ensure(source.size() <= UINT32_MAX, "source too large for the token table");
  table.clear();
  table.source = source;
  // A first guess (the standard library has about one token per five bytes);
  // growth remaps rather than copies where it matters, for large files. Kept
  // arrays grow at least twofold, so that a thread parsing file after file
  // settles on its largest size after a few steps.
  const std::size_t guess = source.size() / 5 + 16;
  if (guess > table.kinds.capacity()) table.reserve(std::max(guess, table.kinds.capacity() * 2));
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
