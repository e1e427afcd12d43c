// String literals, f-string and t-string starts, literal pieces and ends.

#include <fmt/format.h>

#include <cstring>

#include "lexer/lexer_impl.hpp"

namespace qm {

std::string expand_lone_cr(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 4);
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.push_back(text[i]);
    if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) out.push_back('\n');
  }
  return out;
}

namespace {

bool has_lone_cr(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) return true;
  }
  return false;
}

char kind_letter(bool is_template) { return is_template ? 't' : 'f'; }

}  // namespace

template <class Sink>
bool Lexer<Sink>::fstring_unterminated_error(const FStringMode& m, std::uint32_t detected_line) {
  return fail(m.start_line, char_column_of(m.start, m.line_start) + 1,
              fmt::format("unterminated {}{}-string literal (detected at line {})",
                          m.triple ? "triple-quoted " : "", kind_letter(m.template_), detected_line));
}

template <class Sink>
bool Lexer<Sink>::plain_string_error(std::uint64_t start, std::uint32_t line,
                                     std::uint64_t line_start, char quote, bool triple,
                                     bool at_end, bool escaped_quote) {
  const std::uint32_t offset = char_column_of(start, line_start) + 1;
  if (!modes_.empty()) {
    const FStringMode& m = modes_.back();
    if (m.quote == quote && (at_end ? m.triple == triple : !m.triple)) {
      return fail(line, offset, fmt::format("{}-string: expecting '}}'", kind_letter(m.template_)));
    }
  }
  // At the end of the text a final line break does not count as a line of its
  // own (a single-quoted string reaches it only through an escaped break).
  const std::uint32_t detected = at_end && ends_with_break() && line_ > 1 ? line_ - 1 : line_;
  // From 3.13 on the interpreters add a hint when a single-quoted string
  // holds its own quote escaped.
  const bool hint = escaped_quote && !triple && tier_ != GrammarTier::Py312;
  return fail(line, offset,
              fmt::format("unterminated {}string literal (detected at line {}){}",
                          triple ? "triple-quoted " : "", detected,
                          hint ? "; perhaps you escaped the end quote?" : ""));
}

template <class Sink>
bool Lexer<Sink>::scan_string(std::uint64_t start, std::uint32_t line, std::uint32_t col,
                              StringKind kind, bool raw) {
  const char q = s_[cursor_];
  if (kind != StringKind::Plain && modes_.size() + 1 >= MAX_FSTRING_NESTING) {
    return fail(line_, char_column() + 1,
                tier_ == GrammarTier::Py314 ? "too many nested f-strings or t-strings"
                                            : "too many nested f-strings");
  }
  const bool triple = at(cursor_ + 1) == static_cast<unsigned char>(q) &&
                      at(cursor_ + 2) == static_cast<unsigned char>(q);
  cursor_ += triple ? 3 : 1;
  const std::uint32_t start_line = line_;
  const std::uint64_t start_line_start = line_start_;

  if (kind != StringKind::Plain) {
    const bool is_template = kind == StringKind::TString;
    push(is_template ? TokenKind::TStringStart : TokenKind::FStringStart, start, line, col);
    line_has_token_ = true;
    FStringMode m;
    m.start = start;
    m.line_start = start_line_start;
    m.start_line = start_line;
    m.quote = q;
    m.triple = triple;
    m.raw = raw;
    m.template_ = is_template;
    modes_.push_back(m);
    return true;
  }

  bool lone_cr = false;
  bool escaped_quote = false;
  for (;;) {
    // Fast path: bytes that neither end nor break the string.
    while (cursor_ < n_) {
      const char c = s_[cursor_];
      if (c == q || c == '\\' || c == '\n' || c == '\r') break;
      ++cursor_;
    }
    if (cursor_ >= n_) return plain_string_error(start, line, start_line_start, q, triple, true, escaped_quote);
    const char c = s_[cursor_];
    if (c == '\\') {
      ++cursor_;
      if (cursor_ < n_) {
        if (s_[cursor_] == '\r' && at(cursor_ + 1) != '\n') lone_cr = true;
        if (s_[cursor_] == q) escaped_quote = true;
        advance_char();
      }
    } else if (c == q) {
      if (!triple) {
        ++cursor_;
        break;
      }
      if (at(cursor_ + 1) == static_cast<unsigned char>(q) &&
          at(cursor_ + 2) == static_cast<unsigned char>(q)) {
        cursor_ += 3;
        break;
      }
      ++cursor_;
    } else {
      if (c == '\r' && at(cursor_ + 1) != '\n') lone_cr = true;
      if (!triple) return plain_string_error(start, line, start_line_start, q, triple, false, escaped_quote);
      advance_char();
    }
  }
  if (lone_cr) {
    std::string text = expand_lone_cr(std::string_view(s_ + start, cursor_ - start));
    const std::uint32_t end_col = column();
    push_full(Token{std::move(text), start, cursor_, line, col, line_, end_col, TokenKind::String});
  } else {
    push(TokenKind::String, start, line, col);
  }
  line_has_token_ = true;
  return true;
}

template <class Sink>
void Lexer<Sink>::push_middle(std::uint64_t start, std::uint32_t line, std::uint32_t col,
                              bool has_cr) {
  if (cursor_ == start) return;
  const TokenKind kind = modes_.back().template_ ? TokenKind::TStringMiddle : TokenKind::FStringMiddle;
  const std::string_view slice(s_ + start, cursor_ - start);
  if (has_cr && has_lone_cr(slice)) {
    std::string text = expand_lone_cr(slice);
    const std::uint32_t end_col = column();
    push_full(Token{std::move(text), start, cursor_, line, col, line_, end_col, kind});
  } else {
    push(kind, start, line, col);
  }
  line_has_token_ = true;
}

// Enters a replacement field at the "{" under the cursor. Fields may nest in
// format specifiers two deep ("{x:{y:{z}}}"); a third level is refused, as the
// interpreters do, at the brace's own column.
template <class Sink>
bool Lexer<Sink>::open_field(FStringMode& m) {
  if (m.expr_start + 1 >= static_cast<std::int32_t>(MAX_FIELD_NESTING)) {
    return fail(line_, char_column(),
                fmt::format("{}-string: expressions nested too deeply", kind_letter(m.template_)));
  }
  ++m.expr_start;
  m.in_expr = true;
  return true;
}

template <class Sink>
bool Lexer<Sink>::scan_fstring_middle() {
  FStringMode& m = modes_.back();
  const unsigned char q = static_cast<unsigned char>(m.quote);
  auto at_closing = [&] {
    return at(cursor_) == q && (!m.triple || (at(cursor_ + 1) == q && at(cursor_ + 2) == q));
  };
  const TokenKind middle_kind = m.template_ ? TokenKind::TStringMiddle : TokenKind::FStringMiddle;

  if (cursor_ < n_ && at_closing()) {
    const std::uint64_t start = cursor_;
    const std::uint32_t col = column();
    cursor_ += m.triple ? 3 : 1;
    push(m.template_ ? TokenKind::TStringEnd : TokenKind::FStringEnd, start, line_, col);
    line_has_token_ = true;
    modes_.pop_back();
    return true;
  }
  if (at(cursor_) == '{' && at(cursor_ + 1) != '{') return open_field(m);

  std::uint64_t start = cursor_;
  std::uint32_t start_line = line_;
  std::uint32_t start_col = column();
  bool has_cr = false;
  const bool in_spec = m.expr_start >= 0 && m.spec;
  // Whether line breaks and "{{" read as in a format specifier: not after a
  // nested field from 3.13 on (see FStringMode).
  const bool spec_text = in_spec && !m.field_closed_in_spec;
  bool restarted = false;
  bool named_escape = false;  // inside "\N{...", before its "}"
  auto restart = [&] {
    restarted = true;
    start = cursor_;
    start_line = line_;
    start_col = column();
    has_cr = false;
  };
  // An empty piece where a field or the end follows directly (format specifiers).
  auto push_middle_or_empty = [&](bool empty_allowed) {
    if (cursor_ == start && empty_allowed) {
      const std::uint32_t col = column();
      push_full(Token{std::string(), cursor_, cursor_, line_, col, line_, col, middle_kind});
    } else {
      push_middle(start, start_line, start_col, has_cr);
    }
  };

  for (;;) {
    while (cursor_ < n_) {
      const unsigned char c = static_cast<unsigned char>(s_[cursor_]);
      if (c == q || c == '\n' || c == '\r' || c == '\\' || c == '{' || c == '}' || c >= 0x80) break;
      ++cursor_;
    }
    if (cursor_ >= n_) {
      const std::uint32_t detected = ends_with_break() && line_ > 1 ? line_ - 1 : line_;
      return fstring_unterminated_error(m, detected);
    }
    if (at_closing()) {
      push_middle(start, start_line, start_col, has_cr);
      return true;
    }
    const unsigned char c = static_cast<unsigned char>(s_[cursor_]);
    switch (c) {
      case '\n':
        if (spec_text && !m.triple) {
          if (tier_ == GrammarTier::Py312) {
            push_middle_or_empty(true);
            m.in_expr = true;
            return true;
          }
          const char k = kind_letter(m.template_);
          return fail(line_, char_column() + 1,
                      fmt::format("{}-string: newlines are not allowed in format specifiers for "
                                  "single quoted {}-strings",
                                  k, k));
        }
        if (!spec_text && !m.triple) return fstring_unterminated_error(m, line_);
        advance_char();
        break;
      case '\r':
        has_cr = true;
        if (spec_text) {
          if (m.triple || at(cursor_ + 1) != '\n') {
            advance_char();
          } else {
            ++cursor_;  // the line feed is read next
          }
        } else {
          if (!m.triple) return fstring_unterminated_error(m, line_);
          advance_char();
        }
        break;
      case '\\':
        ++cursor_;
        if (!m.raw && at(cursor_) == 'N' && at(cursor_ + 1) == '{') {
          // A named escape: its "}" is text and ends the piece. Up to there the
          // text reads as usual, so the string's end, a line break or a "{"
          // still ends the piece (the escape is then left unclosed).
          cursor_ += 2;
          named_escape = true;
        } else if (cursor_ < n_ && s_[cursor_] != '{' && s_[cursor_] != '}') {
          if (s_[cursor_] == '\r') has_cr = true;
          advance_char();
        }
        break;
      case '{':
      case '}':
        if (c == '}' && named_escape) {
          ++cursor_;
          named_escape = false;
          push_middle(start, start_line, start_col, has_cr);
          restart();
          break;
        }
        if ((c == '{' ? !spec_text : !in_spec) && at(cursor_ + 1) == c) {
          ++cursor_;
          push_middle(start, start_line, start_col, has_cr);
          ++cursor_;
          restart();
          break;
        }
        // A "}" that ends a format specifier gets an empty piece before it, and
        // so does a "{{" that opens a field in a format specifier, but not a "{"
        // right after a doubled brace or a named escape.
        push_middle_or_empty(c == '}' || (spec_text && !restarted));
        if (c == '{') return open_field(m);
        m.in_expr = true;
        return true;
      default:
        advance_char();  // a non-ASCII character
        break;
    }
  }
}

template class Lexer<TokenList>;
template class Lexer<TokenTable>;

}  // namespace qm
