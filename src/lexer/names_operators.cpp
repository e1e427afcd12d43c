// Names (with string prefixes and identifier checks) and operators (with
// brackets and the f-string field bookkeeping) of the tokenizer's main loop.

#include <fmt/format.h>

#include "lexer/identifiers.hpp"
#include "lexer/keyword_hash.hpp"
#include "lexer/lexer.hpp"
#include "lexer/lexer_impl.hpp"

namespace qm {

namespace {

// Short local names for the prefix bits, which prefix_bits, check_prefix_pair and the kind chosen
// in name() all use.
constexpr unsigned kB = kPrefixB, kR = kPrefixR, kU = kPrefixU, kF = kPrefixF, kT = kPrefixT;

// Prefix letters of a tier-2 string prefix, one bit each; 0 when the name is
// no prefix (another character, or a letter twice).
unsigned prefix_bits(std::string_view name) {
  unsigned bits = 0;
  for (char ch : name) {
    unsigned bit;
    // OR-ing 0x20 folds an ASCII capital onto its lower case, so "Rb" and "rB" give the same bits.
    switch (ch | 0x20) {
      case 'b': bit = kB; break;
      case 'r': bit = kR; break;
      case 'u': bit = kU; break;
      case 'f': bit = kF; break;
      case 't': bit = kT; break;
      default: return 0;
    }
    // A repeated letter in either case, as in "rR", yields 0, and name() then lexes the text as an
    // ordinary Name.
    if (static_cast<unsigned char>(ch) >= 0x80 || (bits & bit)) return 0;
    bits |= bit;
  }
  return bits;
}

}  // namespace

// Returns the first listed pair that may not be combined, in the table's letter order rather than
// the text's: "bu" gives ('u','b'), and so does "bfu", because that pair comes first. No pair
// holds r, so r goes with any letter.
std::optional<std::pair<char, char>> check_prefix_pair(unsigned bits) {
  static constexpr struct { unsigned a, b; char ca, cb; } kPairs[] = {
      {kU, kB, 'u', 'b'}, {kU, kR, 'u', 'r'}, {kU, kF, 'u', 'f'}, {kU, kT, 'u', 't'},
      {kB, kF, 'b', 'f'}, {kB, kT, 'b', 't'}, {kF, kT, 'f', 't'}};
  for (const auto& p : kPairs) {
    if ((bits & p.a) && (bits & p.b)) return std::pair{p.ca, p.cb};
  }
  return std::nullopt;
}

// The prefixes of the tiers other than Py314: one or two letters, no t, and u only alone. "br",
// "rb", "fr" and "rf" in any case are the raw pairs, and the result gives the fstring flag first,
// then raw.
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

// Reads ASCII name bytes one at a time and skips each byte of 0x80 or above as the lead of a whole
// UTF-8 sequence. A quote right after the name hands over to scan_string with the name as prefix;
// otherwise a Name token is pushed.
template <class Sink>
bool Lexer<Sink>::name() {
  const std::uint64_t start = cursor_;
  const std::uint32_t col = column();
  bool non_ascii = false;
  // A local cursor: the loop keeps it in a register.
  std::uint64_t i = cursor_;
  while (i < n_) {
    const unsigned char c = static_cast<unsigned char>(s_[i]);
    if (is_name_ascii(c)) [[likely]] {
      ++i;
    } else if (c >= 0x80) {
      non_ascii = true;
      i += utf8_length(c);
    } else {
      break;
    }
  }
  // utf8_length on a lead byte near the end can step past n_, so the cursor is clamped to the end
  // of the text.
  cursor_ = i > n_ ? n_ : i;
  const std::string_view text(s_ + start, cursor_ - start);
  const unsigned char next = at(cursor_);
  // Five bytes is the longest a prefix of distinct letters can be, and a non-ASCII name is never a
  // prefix.
  if ((next == '\'' || next == '"') && text.size() <= 5 && !non_ascii) {
    if (tier_ == GrammarTier::Py314) {
      // Under Py314 any order of distinct letters is read first and then checked pairwise: "Rt"
      // gives kR|kT, a raw t-string.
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
  // Only the parser's lexer checks non-ASCII identifier characters and attaches a keyword code.
  if constexpr (kParser) {
    if (non_ascii) {
      if (auto bad = check_identifier_chars(text, identifier_tables(tier_))) {
        return fail(line_, char_column_of(start) + bad->index + 1,
                    identifier_error_message(bad->code_point, tier_));
      }
    }
    // keyword_code_in_buffer is used only when eight bytes from start lie inside the text; near
    // the end keyword_code_inline is used instead.
    push(TokenKind::Name, start, line_, col,
         start + 8 <= n_ ? keyword_code_in_buffer(text) : keyword_code_inline(text));
  } else {
    push(TokenKind::Name, start, line_, col);
  }
  line_has_token_ = true;
  return true;
}

// Takes the longest operator the next bytes form and pushes it as an Op with its code, keeping
// brackets_ and the innermost f-string mode's depth in step.
template <class Sink>
bool Lexer<Sink>::op() {
  const std::uint64_t start = cursor_;
  const char c = s_[cursor_];
  // Skipped whenever an f- or t-string mode is open, so every byte there goes through the
  // bookkeeping below.
  if (modes_.empty()) {
    // One-character operators that open or close nothing, when no longer
    // operator starts with them.
    const ByteClass k = kByteClass[static_cast<unsigned char>(c)];
    if (k == ByteClass::Single ||
        ((k == ByteClass::Extendable || k == ByteClass::Dot) && !kOperatorSecond[at(cursor_ + 1)])) {
      const std::uint32_t col = column();
      ++cursor_;
      push(TokenKind::Op, start, line_, col, single_operator_code(c));
      line_has_token_ = true;
      return true;
    }
  }
  // Inside an open replacement field, k is depth for a '{' and depth - 1 for the others; at k 0 a
  // '{' clears spec and '!', ':' or '}' sets it.
  if (!modes_.empty() && modes_.back().expr_start >= 0 &&
      (c == '!' || c == ':' || c == '{' || c == '}')) {
    FStringMode& m = modes_.back();
    const std::int32_t k = c == '{' ? m.depth : m.depth - 1;
    if (k == 0) m.spec = c != '{';
    // A ':' at the field's own level, with no inner bracket open, ends the expression. It is
    // pushed alone without looking for '=', so "{x:=5}" yields ':' rather than ':='.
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
  // Longest match first: "**=" takes three bytes, "**" two, "*=" two and "*" one; the other cases
  // keep the same order.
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
      if (c1 == '=') len = 2, code = equal_operator_code(c);
      else code = single_operator_code(c);
      break;
    case '~': case '(': case ')': case '[': case ']': case '{': case '}': case ',': case ';':
      code = single_operator_code(c);
      break;
    // These become a one-byte Op whose code stays 0; no error is raised here.
    case '$': case '?': case '`':
      break;
    default:  // an ASCII control character or DEL
      return fail(line_, char_column() + 1,
                  fmt::format("invalid non-printable character U+{:04X}", static_cast<unsigned>(c)));
  }

  if (c == '(' || c == '[' || c == '{') {
    if constexpr (kParser) {
      // Nesting is capped only in the parser's lexer.
      if (brackets_.size() >= MAX_BRACKET_NESTING) {
        return fail(line_, char_column() + 1, "too many nested parentheses", ErrorKind::Limit);
      }
    }
    brackets_.push_back(OpenBracket{line_start_, line_, c, cursor_});
    if (!modes_.empty()) ++modes_.back().depth;
  } else if (c == ')' || c == ']' || c == '}') {
    // A closer with no bracket open in the innermost field: '}' always fails, while ')' and ']'
    // fail on every tier but Py312.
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
        // When the popped opener is the field's own '{' (depth is expr_start + 1), a mismatched
        // closer is an f-string error: "{a)" gives "f-string: unmatched ')'".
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
      // With brackets_ empty, only the parser's lexer fails; the other sink lets the closer
      // through as an Op.
      return fail(line_, char_column() + 1, fmt::format("unmatched '{}'", c));
    }
    if (!modes_.empty()) {
      FStringMode& m = modes_.back();
      // A '}' that brings depth back to expr_start closes the replacement field, so the expression
      // is over and expr_start steps down one.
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

// Explicit instantiations for both sinks, because the member definitions live in this file.
template class Lexer<TokenList>;
template class Lexer<TokenTable>;

}  // namespace qm
