// Values of number literals: integers of any radix as canonical decimal text,
// floats and imaginary parts correctly rounded.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "parser/literals/literals.hpp"

namespace qm {

namespace {

constexpr std::uint64_t LIMB_BASE = 1'000'000'000;

std::string too_many_digits(std::size_t digits) {
  return fmt::format(
      "Exceeds the limit ({} digits) for integer string conversion: value has {} digits; use "
      "sys.set_int_max_str_digits() to increase the limit - Consider hexadecimal for huge integer literals to "
      "avoid decimal conversion limits.",
      MAX_INT_DIGITS, digits);
}

// The digit value of c in the radix; a character that is no digit of it counts as 0.
unsigned digit_value(char c, unsigned radix) {
  unsigned d = c >= '0' && c <= '9' ? static_cast<unsigned>(c - '0')
               : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                                      : radix;
  return d < radix ? d : 0;
}

// Whether a well-formed decimal float text that does not fit a double is too
// large (else it is too small): the sign of the decimal exponent of its first
// significant digit.
bool overflows(std::string_view s) {
  std::size_t e = s.find('e');
  std::string_view mantissa = s.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = s.substr(e + 1);
    bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
    for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  std::size_t dot = mantissa.find('.');
  std::string_view whole = mantissa.substr(0, dot);
  std::size_t lead = whole.find_first_not_of('0');
  if (lead != std::string_view::npos) return exponent + static_cast<long long>(whole.size() - lead) - 1 >= 0;
  std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : mantissa.substr(dot + 1);
  std::size_t first = fraction.find_first_not_of('0');
  return exponent - static_cast<long long>(first) - 1 >= 0;
}

// Correctly rounded decimal-to-double; overflow gives infinity, underflow 0 or a
// subnormal. Accepts digits with an optional fraction and exponent, at least
// one mantissa digit. Independent of the C locale.
std::optional<double> to_double(std::string_view s) {
  if (s.empty() || !((s[0] >= '0' && s[0] <= '9') || s[0] == '.')) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  if (end != s.data() + s.size()) return std::nullopt;
  // Out of range means the rounded result is infinite or zero.
  if (ec == std::errc::result_out_of_range) return overflows(s) ? HUGE_VAL : 0.0;
  if (ec != std::errc{}) return std::nullopt;
  return value;
}

// Canonical decimal text of the digits in radix 2, 8 or 16, or the digit-limit
// error. The value is refused before any conversion when even its smallest
// possible size is over the limit, so the work stays bounded.
std::expected<std::string, std::string> radix_to_decimal(std::string_view digits, unsigned radix) {
  std::size_t first = 0;
  while (first < digits.size() && digit_value(digits[first], radix) == 0) ++first;
  digits.remove_prefix(first);
  if (digits.empty()) return std::string("0");

  const unsigned bits = radix == 16 ? 4 : radix == 8 ? 3 : 1;
  const double log10_radix = bits * std::log10(2.0);
  const std::size_t n = digits.size();
  // The value lies in [radix^(n-1), radix^n).
  const double lowest_digits = std::floor(static_cast<double>(n - 1) * log10_radix) + 1;
  if (lowest_digits > static_cast<double>(MAX_INT_DIGITS) + 1) {
    // Estimate the exact count from the leading digits, for the message only.
    std::size_t lead = std::min<std::size_t>(n, 12);
    long double top = 0;
    for (std::size_t i = 0; i < lead; ++i) top = top * radix + digit_value(digits[i], radix);
    long double log10_value = std::log10(top) + static_cast<long double>(n - lead) * log10_radix;
    return std::unexpected(too_many_digits(static_cast<std::size_t>(std::floor(log10_value)) + 1));
  }

  // Horner's scheme over limbs of nine decimal digits, several input digits per step.
  const std::size_t chunk = 28 / bits;  // radix^chunk <= 2^28, so limb * mult + carry fits
  std::vector<std::uint64_t> limbs{0};
  for (std::size_t i = 0; i < n; i += chunk) {
    std::size_t count = std::min(chunk, n - i);
    std::uint64_t mult = std::uint64_t{1} << (bits * count), carry = 0;
    for (std::size_t k = 0; k < count; ++k) carry = carry * radix + digit_value(digits[i + k], radix);
    for (auto& limb : limbs) {
      std::uint64_t v = limb * mult + carry;
      limb = v % LIMB_BASE;
      carry = v / LIMB_BASE;
    }
    while (carry != 0) {
      limbs.push_back(carry % LIMB_BASE);
      carry /= LIMB_BASE;
    }
  }
  std::string text = fmt::format("{}", limbs.back());
  for (std::size_t k = limbs.size() - 1; k-- > 0;) fmt::format_to(std::back_inserter(text), "{:09}", limbs[k]);
  if (text.size() > MAX_INT_DIGITS) return std::unexpected(too_many_digits(text.size()));
  return text;
}

std::expected<std::string, std::string> decimal_digits(std::string_view digits) {
  std::size_t first = 0;
  while (first < digits.size() && digit_value(digits[first], 10) == 0) ++first;
  digits.remove_prefix(first);
  if (digits.empty()) return std::string("0");
  if (digits.size() > MAX_INT_DIGITS) return std::unexpected(too_many_digits(digits.size()));
  std::string text(digits);
  for (char& c : text) c = static_cast<char>('0' + digit_value(c, 10));
  return text;
}

}  // namespace

std::expected<ConstantValue, std::string> parse_number(std::string_view text) {
  // The common case: a short decimal integer written plainly, its own digits.
  if (!text.empty() && text.size() <= SmallStr::INLINE_CAPACITY && (text[0] != '0' || text.size() == 1) &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return ConstantValue::make_int(SmallStr(text));
  }
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    if (c == '_') continue;
    s += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }

  if (!s.empty() && s.back() == 'j') {
    std::string_view mantissa(s.data(), s.size() - 1);
    if (auto v = to_double(mantissa)) return ConstantValue::make_complex(*v);
    return std::unexpected(fmt::format("invalid float literal {}", mantissa));
  }
  std::expected<std::string, std::string> digits;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'o' || s[1] == 'b')) {
    digits = radix_to_decimal(std::string_view(s).substr(2), s[1] == 'x' ? 16 : s[1] == 'o' ? 8 : 2);
  } else if (s.find_first_of(".e") != std::string::npos) {
    if (auto v = to_double(s)) return ConstantValue::make_float(*v);
    return std::unexpected(fmt::format("invalid float literal {}", s));
  } else {
    digits = decimal_digits(s);
  }
  if (!digits) return std::unexpected(std::move(digits.error()));
  return ConstantValue::make_int(SmallStr(*digits));
}

}  // namespace qm
