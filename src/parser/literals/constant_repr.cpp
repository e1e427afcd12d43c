/*
 * Renders constant values as Python's repr shows them. Strings choose their quote and escape
 * control characters, quotes and unprintable code points. Bytes escape every byte outside
 * printable ASCII. Floats print their shortest round-trip digits in fixed or exponent form.
 * Printability is looked up by binary search in a table of inclusive code-point ranges, parsed
 * once from text with one "first last" hex pair per line, so the table must be ordered by range
 * start.
 */
#include "parser/literals/constant_repr.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

#include "data/nonprintable_ranges.hpp"
#include "parser/literals/unicode.hpp"

namespace qm {

namespace {

constexpr char HEX[] = "0123456789abcdef";

void append_hex(std::string& out, std::uint32_t value, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += HEX[(value >> shift) & 0xF];
}

// Uses double quotes only when the text has a single quote and no double quote; with both, single
// quotes are used and the single quotes get escaped.
template <class Seq>
char choose_quote(const Seq& seq) {
  bool single = false, dbl = false;
  for (auto c : seq) {
    single |= c == '\'';
    dbl |= c == '"';
  }
  return single && !dbl ? '"' : '\'';
}

// Lines without a space, or with a field that is not entirely hex (a leading '+' is allowed), are
// skipped, and a trailing '\r' is dropped; for example "+0080 +009F" yields {0x80, 0x9F}.
std::vector<std::array<char32_t, 2>> parse_ranges(std::string_view text) {
  std::vector<std::array<char32_t, 2>> ranges;
  auto read_hex = [](std::string_view s, std::uint32_t& v) {
    if (s.starts_with('+')) s.remove_prefix(1);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    return !s.empty() && ec == std::errc{} && end == s.data() + s.size();
  };
  while (!text.empty()) {
    std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    std::uint32_t first = 0, last = 0;
    if (read_hex(line.substr(0, space), first) && read_hex(line.substr(space + 1), last))
      ranges.push_back({first, last});
  }
  return ranges;
}

// Shortest round-trip digits of a finite, non-zero |x| and its decimal exponent
// e, with |x| = d1.d2...dn x 10^e.
void shortest_digits(double x, std::string& digits, int& exponent) {
  char buf[64];
  // Scientific format without a precision gives the shortest round-trip digits; for example 1234.5
  // gives "1.2345e+03", read as digits 12345 and exponent 3.
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  std::size_t e = s.find('e');
  digits.clear();
  for (char c : s.substr(0, e))
    if (c != '.') digits += c;
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+'), s.data() + s.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

}  // namespace

const std::vector<std::array<char32_t, 2>>& nonprintable_ranges() {
  // Never destroyed: workers may still read it while the process exits.
  static const auto& ranges = *new std::vector<std::array<char32_t, 2>>(parse_ranges(NONPRINTABLE_RANGES_TEXT));
  return ranges;
}

bool is_printable(char32_t cp) {
  const auto& ranges = nonprintable_ranges();
  // Finds the last range that starts at or below cp; cp is unprintable only if it is at or below
  // that range's end.
  auto it = std::upper_bound(ranges.begin(), ranges.end(), cp,
                             [](char32_t c, const std::array<char32_t, 2>& r) { return c < r[0]; });
  return !(it != ranges.begin() && cp <= (*(it - 1))[1]);
}

void python_str_repr(std::string& out, std::u32string_view cps) {
  const char quote = choose_quote(cps);
  out += quote;
  for (char32_t c : cps) {
    switch (c) {
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\\': out += "\\\\"; continue;
      default: break;
    }
    if (c == static_cast<char32_t>(quote)) {
      out += '\\';
      out += quote;
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      append_hex(out, c, 2);
    } else if (c < 0x7F) {
      out += static_cast<char>(c);
    } else if (!is_printable(c)) {
      if (c <= 0xFF) {
        out += "\\x";
        append_hex(out, c, 2);
      } else if (c <= 0xFFFF) {
        out += "\\u";
        append_hex(out, c, 4);
      } else {
        out += "\\U";
        append_hex(out, c, 8);
      }
    } else {
      append_utf8(out, c);
    }
  }
  out += quote;
}

void python_bytes_repr(std::string& out, std::string_view bytes) {
  const char quote = choose_quote(bytes);
  out += 'b';
  out += quote;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\\': out += "\\\\"; continue;
      default: break;
    }
    if (c == static_cast<unsigned char>(quote)) {
      out += '\\';
      out += quote;
    } else if (c < 0x20 || c >= 0x7F) {
      out += "\\x";
      append_hex(out, c, 2);
    } else {
      out += ch;
    }
  }
  out += quote;
}

std::string python_float_repr(double x, bool float_form) {
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  if (std::isnan(x)) return "nan";
  std::string out = std::signbit(x) ? "-" : "";
  // Zero keeps its sign: -0.0 prints as "-0.0", or as "-0" without the float form.
  if (x == 0) {
    out += float_form ? "0.0" : "0";
    return out;
  }
  std::string digits;
  int e = 0;
  shortest_digits(x, digits, e);
  const int n = static_cast<int>(digits.size());
  // Exponents from -4 to 15 print in fixed notation, so 1e16 becomes "1e+16".
  if (e >= -4 && e <= 15) {
    if (e >= 0) {
      // When every digit falls before the point, zeros pad to it: digits 12 with e=3 give "1200",
      // plus ".0" in the float form. Otherwise the point splits the digits: digits 12345 with e=1
      // give "12.345".
      if (n <= e + 1) {
        out += digits;
        out.append(static_cast<std::size_t>(e + 1 - n), '0');
        if (float_form) out += ".0";
      } else {
        out.append(digits, 0, static_cast<std::size_t>(e + 1));
        out += '.';
        out.append(digits, static_cast<std::size_t>(e + 1));
      }
    } else {
      // Digits 15 with e=-3 give "0.0015".
      out += "0.";
      out.append(static_cast<std::size_t>(-e - 1), '0');
      out += digits;
    }
    return out;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out.append(digits, 1);
  }
  // The exponent is signed and has at least two digits: digits 15 with e=-7 give "1.5e-07".
  fmt::format_to(std::back_inserter(out), "e{}{:02}", e < 0 ? '-' : '+', e < 0 ? -e : e);
  return out;
}

void dump_constant(std::string& out, const ConstantValue& value) {
  switch (value.kind()) {
    case ConstantKind::None: out += "None"; return;
    case ConstantKind::True: out += "True"; return;
    case ConstantKind::False: out += "False"; return;
    case ConstantKind::Ellipsis: out += "Ellipsis"; return;
    case ConstantKind::Str: python_str_repr(out, utf8_to_code_points(value.str())); return;
    case ConstantKind::Bytes: python_bytes_repr(out, value.bytes()); return;
    case ConstantKind::Int: out += value.int_digits().as_str(); return;
    case ConstantKind::Float: out += python_float_repr(value.number(), true); return;
    // The float form is off here, so a value of 2.0 prints as "2j".
    case ConstantKind::Complex:
      out += python_float_repr(value.number(), false);
      out += 'j';
      return;
  }
}

}  // namespace qm
