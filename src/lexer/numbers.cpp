// Number literals: where a Number token ends, and the malformed literals that
// are lexical errors.

#include <fmt/format.h>

#include "lexer/identifiers.hpp"
#include "lexer/lexer_impl.hpp"

namespace qm {

// Digit tests for the prefixed literals; scan_number picks one by the radix letter and calls it
// through a pointer.
bool is_binary_digit(unsigned char c) noexcept { return c == '0' || c == '1'; }
bool is_octal_digit(unsigned char c) noexcept { return c >= '0' && c <= '7'; }
bool is_hex_digit(unsigned char c) noexcept { return hex_digit_value(c) >= 0; }

// Reads decimal digits with single underscores between them: "1_" and "1__2" fail at the first
// underscore's one-based column. If no digit has been read yet, an underscore is left for the
// caller.
template <class Sink>
bool Lexer<Sink>::read_decimal_digits() {
  std::uint32_t count = 0;
  for (;;) {
    while (cursor_ < n_ && is_ascii_digit(static_cast<unsigned char>(s_[cursor_]))) {
      ++cursor_;
      ++count;
    }
    if (count > 0 && at(cursor_) == '_') {
      if (is_ascii_digit(at(cursor_ + 1))) {
        ++cursor_;
        continue;
      }
      return fail(line_, char_column() + 1, "invalid decimal literal");
    }
    return true;
  }
}

namespace {

// The kind of number a token text is, as messages name it.
const char* number_kind_name(std::string_view text) {
  // "0x1g" names hexadecimal, and "0j" passes the radix check, since j is no radix letter, and
  // names imaginary.
  if (text.size() >= 2 && text[0] == '0') {
    switch (text[1] | 0x20) {
      case 'x': return "hexadecimal";
      case 'o': return "octal";
      case 'b': return "binary";
      default: break;
    }
  }
  if (!text.empty() && (text.back() | 0x20) == 'j') return "imaginary";
  return "decimal";
}

// Whether a keyword may begin right after a number ("1if x else y").
bool keyword_follows(unsigned char c, unsigned char c1, unsigned char c2, unsigned char c3) {
  switch (c) {
    case 'a': return c1 == 'n' && c2 == 'd';
    case 'e': return c1 == 'l' && c2 == 's' && c3 == 'e';
    case 'f': return c1 == 'o' && c2 == 'r';
    case 'i': return c1 == 'f' || c1 == 'n' || c1 == 's';
    case 'n': return c1 == 'o' && c2 == 't';
    case 'o': return c1 == 'r';
    default: return false;
  }
}

}  // namespace

template <class Sink>
bool Lexer<Sink>::scan_number(std::uint64_t start, std::uint32_t line, std::uint32_t col) {
  {
    // The common case first: a decimal integer without underscores ("0" or no
    // leading zero), followed by nothing a number could go on with.
    const unsigned char first = static_cast<unsigned char>(s_[cursor_]);
    std::uint64_t i = cursor_ + 1;
    if (first != '0') {
      while (i < n_ && is_ascii_digit(static_cast<unsigned char>(s_[i]))) ++i;
    }
    const unsigned char next = at(i);
    // The shortcut holds for "123)" or a lone "0". A leading '.', a following '.', or a name byte
    // such as the x of "0x1" sends the text to the full scan.
    if (first != '.' && !is_name_ascii(next) && next != '.') {
      cursor_ = i;
      push(TokenKind::Number, start, line, col);
      line_has_token_ = true;
      return true;
    }
  }
  const unsigned char radix_letter = at(cursor_ + 1) | 0x20;
  if (s_[cursor_] == '0' && (radix_letter == 'b' || radix_letter == 'o' || radix_letter == 'x')) {
    bool (*is_digit)(unsigned char) = radix_letter == 'b'   ? is_binary_digit
                                      : radix_letter == 'o' ? is_octal_digit
                                                            : is_hex_digit;
    const char* radix_name = radix_letter == 'b' ? "binary" : radix_letter == 'o' ? "octal" : "hexadecimal";
    const bool narrow = radix_letter != 'x';
    cursor_ += 2;
    // One underscore may follow the prefix, as in "0x_ff".
    if (at(cursor_) == '_') ++cursor_;
    std::uint32_t count = 0;
    for (;;) {
      while (cursor_ < n_ && is_digit(static_cast<unsigned char>(s_[cursor_]))) {
        ++cursor_;
        ++count;
      }
      const unsigned char c = at(cursor_);
      if (c == '_' && count >= 1) {
        const unsigned char next = at(cursor_ + 1);
        if (is_digit(next)) {
          ++cursor_;
          continue;
        }
        // A decimal digit after the "_" is named, as one right after a digit is.
        if (narrow && is_ascii_digit(next)) {
          // Stepping over the underscore puts the column on the bad digit: "0b1_2" names '2' at
          // its own column.
          ++cursor_;
          return fail(line_, char_column() + 1,
                      fmt::format("invalid digit '{}' in {} literal", static_cast<char>(next), radix_name));
        }
        return fail(line_, char_column() + 1, fmt::format("invalid {} literal", radix_name));
      }
      if (narrow && is_ascii_digit(c)) {
        return fail(line_, char_column() + 1,
                    fmt::format("invalid digit '{}' in {} literal", static_cast<char>(c), radix_name));
      }
      // No digit at all, as in "0x ", is reported without the +1, which is the one-based column of
      // the 'x'.
      if (count == 0) return fail(line_, char_column(), fmt::format("invalid {} literal", radix_name));
      break;
    }
  } else {
    if (!read_decimal_digits()) return false;
    if (at(cursor_) == '.') {
      ++cursor_;
      // Fraction digits are read only when a digit follows the '.', so "1." ends there.
      if (is_ascii_digit(at(cursor_)) && !read_decimal_digits()) return false;
    }
    const unsigned char e = at(cursor_);
    // An 'e' starts an exponent only before a digit or a signed digit; in "1else" it is left for
    // the keyword check below.
    if (e == 'e' || e == 'E') {
      const unsigned char next = at(cursor_ + 1);
      if (is_ascii_digit(next)) {
        ++cursor_;
        if (!read_decimal_digits()) return false;
      } else if (next == '+' || next == '-') {
        if (!is_ascii_digit(at(cursor_ + 2))) {  // reported at the sign
          // char_column() is the 'e', so +2 gives the one-based column of the sign.
          return fail(line_, char_column() + 2, "invalid decimal literal");
        }
        cursor_ += 2;
        if (!read_decimal_digits()) return false;
      }
    }
    if ((at(cursor_) | 0x20) == 'j') ++cursor_;
  }

  if constexpr (kParser) {
    const std::string_view text(s_ + start, cursor_ - start);
    // "007" and "0_1" fail as leading-zero integers, while "000", "0.5", "0x1" and "01j" pass.
    if (text[0] == '0') {
      bool only_digits = true, nonzero = false;
      for (char ch : text) {
        if (ch >= '1' && ch <= '9') nonzero = true;
        else if (ch != '0' && ch != '_') only_digits = false;
      }
      if (only_digits && nonzero) {
        return fail(line_, char_column_of(start) + 1,
                    "leading zeros in decimal integer literals are not permitted; use an 0o prefix "
                    "for octal integers");
      }
    }
    const unsigned char c = at(cursor_);
    // A name byte right after the number fails unless a keyword's first letters start there, as in
    // "1if".
    if (is_name_ascii(c) &&
        !keyword_follows(c, at(cursor_ + 1), at(cursor_ + 2), at(cursor_ + 3))) {
      return fail(line_, char_column(), fmt::format("invalid {} literal", number_kind_name(text)));
    }
  }
  push(TokenKind::Number, start, line, col);
  line_has_token_ = true;
  return true;
}

template class Lexer<TokenList>;
template class Lexer<TokenTable>;

}  // namespace qm
