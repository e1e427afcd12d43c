// The token list of a text made from the parser's table of it, without
// lexing the text again. The table holds every token of the list but the NL
// tokens and the comments, with the same byte ranges; the comments' ranges sit
// beside it. What the table leaves out follows from the bytes: the stretches
// between stored tokens and comments hold only blanks, form feeds, backslash
// continuations and line breaks, and each line break there that no
// continuation takes is an NL token. Lines and character columns are counted
// from the bytes as the lexer counts them.

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "lexer/lexer.hpp"

namespace qm {

namespace {

class ListFromTable {
 public:
  ListFromTable(const TokenTable& table, TokenSink sink)
      : table_(table), s_(table.source.data()), n_(table.source.size()), sink_(sink) {}

  void run() {
    const std::span<const ByteRange> comments(table_.comments);
    const TokenRangeView ranges = table_.ranges();
    std::size_t comment = 0;
    std::size_t override_at = 0;
    bool at_end = false;
    for (std::size_t i = 0; i < table_.size(); ++i) {
      const TokenKind kind = table_.kinds[i];
      const ByteRange r = ranges[i];
      while (comment < comments.size() && comments[comment].start < r.start) {
        const ByteRange c = comments[comment++];
        line_breaks_before(c.start);
        push_spanned(TokenKind::Comment, c.start, c.end, std::nullopt);
        scanned_ = c.end;
      }
      line_breaks_before(r.start);
      if (r.start == n_ && !at_end) {
        at_end = true;
        end_line_ = end_of_text_line();
        // The last line holds no token and no line break ends it: the lexer
        // ends it with an NL token of its own.
        const bool newline_here = kind == TokenKind::Newline && r.end == n_;
        if (!newline_here && n_ > 0 && !ends_with_break()) push_line_end(TokenKind::NL, n_, n_);
      }
      switch (kind) {
        case TokenKind::Newline: push_line_end(kind, r.start, r.end); break;
        case TokenKind::Dedent:
        case TokenKind::EndOfFile:
          if (r.start == n_) {
            sink_.push(sink_.context, Token{std::string(), n_, n_, end_line_, 0, end_line_, 0, kind});
          } else {
            const auto [line, col] = position(r.start);
            sink_.push(sink_.context, Token{std::string(), r.start, r.end, line, col, line, col, kind});
          }
          break;
        default: {
          std::optional<std::string> text;
          if (override_at < table_.text_overrides.size() && table_.text_overrides[override_at].index == i) {
            text = table_.text_overrides[override_at++].text;
          } else if (r.start == r.end && kind != TokenKind::Indent) {
            text.emplace();  // an empty piece of an f-string or t-string
          }
          push_spanned(kind, r.start, r.end, std::move(text));
          break;
        }
      }
      if (r.end > scanned_) scanned_ = r.end;
    }
  }

 private:
  bool ends_with_break() const { return n_ > 0 && (s_[n_ - 1] == '\n' || s_[n_ - 1] == '\r'); }

  // Line and character column of byte `pos`, read on from the last position
  // asked for (positions are asked for in ascending order): a "\n" or a lone
  // "\r" starts a line, and the "\r" of a "\r\n" counts as a character of
  // its line until the "\n" ends it.
  std::pair<std::uint32_t, std::uint32_t> position(std::uint64_t pos) {
    ensure(pos >= walked_ && pos <= n_, "positions asked for out of order");
    std::uint64_t k = walked_;
    while (k < pos) {
      // Eight bytes at a time (those up to `pos`), up to the first that is a
      // line break, a control character below 0x0E or a byte of a multi-byte
      // character: the others are characters of one byte each.
      if (k + 8 <= n_) {
        std::uint64_t word;
        std::memcpy(&word, s_ + k, 8);
        constexpr std::uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
        std::uint64_t special = (((word - 0x0E * ones) & ~word) | word) & high;
        const std::uint64_t left = pos - k;
        if (left < 8) special &= (std::uint64_t(1) << (8 * left)) - 1;
        const std::uint64_t plain = special == 0 ? std::min<std::uint64_t>(left, 8) : std::countr_zero(special) / 8;
        col_ += static_cast<std::uint32_t>(plain);
        k += plain;
        if (k >= pos || special == 0) continue;
      }
      const unsigned char c = static_cast<unsigned char>(s_[k]);
      ++k;
      if (c == '\n' || (c == '\r' && (k >= n_ || s_[k] != '\n'))) {
        ++line_;
        col_ = 0;
      } else {
        col_ += (c & 0xC0) != 0x80;
      }
    }
    walked_ = pos;
    return {line_, col_};
  }

  // The line of the end-of-text Dedent and EndOfFile tokens: the one after
  // the last line that holds text.
  std::uint32_t end_of_text_line() {
    if (n_ == 0) return 1;
    const std::uint32_t last = position(n_).first;
    return ends_with_break() ? last : last + 1;
  }

  void push_spanned(TokenKind kind, std::uint64_t start, std::uint64_t end, std::optional<std::string>&& text) {
    const auto [line, col] = position(start);
    const auto [end_line, end_col] = position(end);
    sink_.push(sink_.context, Token{std::move(text), start, end, line, col, end_line, end_col, kind});
  }

  // A Newline or NL token over a line break (or, at the end of the text,
  // over nothing): one column wide, two for a "\r" however it ends.
  void push_line_end(TokenKind kind, std::uint64_t start, std::uint64_t end) {
    const auto [line, col] = position(start);
    const bool cr = start < n_ && s_[start] == '\r';
    const bool lone_cr = cr && end == start + 1;
    std::optional<std::string> text;
    if (start == end || (kind == TokenKind::NL && lone_cr)) text.emplace();
    sink_.push(sink_.context, Token{std::move(text), start, end, line, col, line, col + (cr ? 2u : 1u), kind});
  }

  // The NL tokens of the line breaks between the bytes accounted for and `to`.
  void line_breaks_before(std::uint64_t to) {
    std::uint64_t i = scanned_;
    while (i < to) {
      const char c = s_[i];
      if (c == '\\') {
        // A continuation: the backslash and its line break.
        i += (i + 2 < n_ && s_[i + 1] == '\r' && s_[i + 2] == '\n') ? 3 : 2;
      } else if (c == '\n' || c == '\r') {
        const std::uint64_t length = c == '\r' && i + 1 < to && s_[i + 1] == '\n' ? 2 : 1;
        push_line_end(TokenKind::NL, i, i + length);
        i += length;
      } else {
        ++i;
      }
    }
    if (to > scanned_) scanned_ = to;
  }

  const TokenTable& table_;
  const char* s_;
  std::uint64_t n_;
  TokenSink sink_;
  std::uint64_t scanned_ = 0;  // bytes before this are accounted for
  std::uint64_t walked_ = 0;   // the last position asked for: on line_, at character column col_
  std::uint32_t line_ = 1;
  std::uint32_t col_ = 0;
  std::uint32_t end_line_ = 1;
};

}  // namespace

void tokenize_from_table(const TokenTable& table, TokenSink sink) {
  ListFromTable(table, sink).run();
}

}  // namespace qm
