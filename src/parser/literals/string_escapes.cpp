// Decoding of str literal bodies: newline normalisation, backslash escapes and
// "\N{...}" names, with CPython's unicodeescape error messages and positions.

#include <optional>

#include <fmt/format.h>

#include "parser/literals/literals.hpp"
#include "support/ascii.hpp"
#include "parser/literals/unicode.hpp"
#include "support/utf8.hpp"

namespace qm {

namespace {

// Position of index `index` in CPython's escaped form of the literal, which it
// builds scanning left to right: a code point above 127 takes 10 bytes
// ("\\U%08x"); a backslash takes the code point after it along as a pair, and
// takes 6 bytes ("\\u005c") when that code point is above 127 or missing.
std::size_t position(std::u32string_view cps, std::size_t index) {
  std::size_t pos = 0;
  for (std::size_t k = 0; k < index && k < cps.size();) {
    if (cps[k] == '\\') {
      const bool plain_next = k + 1 < cps.size() && cps[k + 1] <= 127;
      pos += plain_next ? 1 : 6;
      ++k;
      if (k >= index || k >= cps.size()) break;
    }
    pos += cps[k] > 127 ? 10 : 1;
    ++k;
  }
  return pos;
}

}  // namespace

LiteralText normalize_literal_newlines(std::string_view text) {
  if (text.find('\r') == std::string_view::npos) return LiteralText(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return LiteralText(std::move(out));
}

std::string unicode_error_text(std::u32string_view code_points, std::size_t start, std::size_t end,
                               std::string_view reason) {
  // CPython reports the last byte of the escaped form that the error covers.
  const std::size_t end_pos = end == 0 ? 0 : position(code_points, end) - 1;
  return fmt::format("(unicode error) 'unicodeescape' codec can't decode bytes in position {}-{}: {}",
                     position(code_points, start), end_pos, reason);
}

namespace {

// The value of an ASCII body without carriage returns whose escapes are all of
// the one-character kinds (\\ \' \" \a \b \f \n \r \t \v and a backslash
// before a line feed); nothing when another escape or character occurs, for
// the general decoder to handle.
std::optional<std::string> decode_simple_escapes(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\r') return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == body.size()) return std::nullopt;
    switch (body[i]) {
      case '\n': break;
      case '\\': out += '\\'; break;
      case '\'': out += '\''; break;
      case '"': out += '"'; break;
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

}  // namespace

std::expected<LiteralText, std::string> decode_string_literal(std::string_view body, bool raw, GrammarTier tier) {
  const bool has_cr = body.find('\r') != std::string_view::npos;
  const bool has_escape = !raw && body.find('\\') != std::string_view::npos;
  if (!has_cr && !has_escape && is_valid_utf8(body)) return LiteralText(body);
  if (!has_cr && has_escape) {
    if (auto simple = decode_simple_escapes(body)) return LiteralText(std::move(*simple));
  }
  auto points = decode_string_escapes(body, raw, tier);
  if (!points) return std::unexpected(std::move(points.error()));
  return LiteralText(code_points_to_utf8(*points));
}

std::expected<std::u32string, std::string> decode_string_escapes(std::string_view body, bool raw, GrammarTier tier) {
  const LiteralText normalized = normalize_literal_newlines(body);
  const std::string_view text = normalized.str();
  std::u32string cps = utf8_to_code_points(text);
  if (raw || text.find('\\') == std::string_view::npos) return cps;

  const std::size_t n = cps.size();
  std::u32string out;
  out.reserve(n);
  auto fail = [&](std::size_t start, std::size_t end, std::string_view reason) {
    return std::unexpected(unicode_error_text(cps, start, end, reason));
  };
  for (std::size_t i = 0; i < n;) {
    const char32_t c = cps[i];
    if (c != '\\' || i + 1 == n) {
      out += c;
      ++i;
      continue;
    }
    const std::size_t start = i;
    const char32_t e = cps[i + 1];
    i += 2;
    switch (e) {
      case '\n': continue;
      case '\\': case '\'': case '"': out += e; continue;
      case 'a': out += U'\a'; continue;
      case 'b': out += U'\b'; continue;
      case 'f': out += U'\f'; continue;
      case 'n': out += U'\n'; continue;
      case 'r': out += U'\r'; continue;
      case 't': out += U'\t'; continue;
      case 'v': out += U'\v'; continue;
      default: break;
    }
    if (e >= '0' && e <= '7') {
      char32_t value = e - '0';
      for (int k = 0; k < 2 && i < n && cps[i] >= '0' && cps[i] <= '7'; ++k, ++i) value = value * 8 + (cps[i] - '0');
      out += value;
      continue;
    }
    if (e == 'x' || e == 'u' || e == 'U') {
      const std::size_t need = e == 'x' ? 2 : e == 'u' ? 4 : 8;
      char32_t value = 0;
      std::size_t got = 0;
      for (; got < need && i + got < n && hex_digit_value(cps[i + got]) >= 0; ++got)
        value = value * 16 + static_cast<char32_t>(hex_digit_value(cps[i + got]));
      if (got < need) {
        const char* reason = e == 'x' ? "truncated \\xXX escape"
                             : e == 'u' ? "truncated \\uXXXX escape"
                                        : "truncated \\UXXXXXXXX escape";
        return fail(start, i + got, reason);
      }
      i += need;
      if (value > 0x10FFFF) return fail(start, i, "illegal Unicode character");
      out += value;
      continue;
    }
    if (e == 'N') {
      if (i >= n || cps[i] != '{') return fail(start, i, "malformed \\N character escape");
      std::size_t close = cps.find(U'}', i + 1);
      if (close == std::u32string::npos) return fail(start, n, "malformed \\N character escape");
      if (close == i + 1) return fail(start, close, "malformed \\N character escape");
      std::string name;
      name.reserve(close - i - 1);
      for (std::size_t k = i + 1; k < close; ++k) append_utf8(name, cps[k]);
      auto cp = lookup_unicode_name(name, tier);
      if (!cp) return fail(start, close + 1, "unknown Unicode character name");
      out += *cp;
      i = close + 1;
      continue;
    }
    out += U'\\';
    out += e;
  }
  return out;
}

}  // namespace qm
