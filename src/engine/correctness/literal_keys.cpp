/*
 * Normalises literal dictionary keys into LiteralKey values, hashes them and finds repeats within
 * one dictionary display. literal_key_of maps a key expression through constant_literal_key. That
 * function gives bools, ints and integral floats one shared decimal text, and other floats their
 * bit pattern, via float_key_text. Integral floats too large for 64 bits get their exact digits
 * from shifted_decimal. check_duplicate_keys keeps a hash map of the keys met since the run was
 * last broken and reports each key already in it.
 */
#include "engine/correctness/literal_keys.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include <fmt/format.h>

#include "parser/ast/key_text.hpp"
#include "support/work_counter.hpp"

namespace qm {
namespace {

// Keys looked at, and the entries and buckets of the tables given up.
WorkCounter LITERAL_KEY_STEPS("literal key steps");

constexpr std::string_view QK102_MESSAGE = "Duplicate literal dictionary key; earlier key at line {}.";

// The decimal digits of significand x 2^shift (shift >= 0), exactly. The value
// is held in base-10^9 limbs, least significant first, and doubled up to 32
// bits at a time.
std::string shifted_decimal(std::uint64_t significand, int shift) {
  constexpr std::uint64_t BASE = 1'000'000'000;
  std::vector<std::uint64_t> limbs;
  // A zero significand would leave limbs empty, and limbs.back() below needs at least one limb, so
  // only non-zero significands are passed.
  for (std::uint64_t v = significand; v != 0; v /= BASE) limbs.push_back(v % BASE);
  while (shift > 0) {
    // Shifting by at most 32 bits at a time keeps limb << step inside 64 bits, since a limb below
    // 10^9 times 2^32 stays below about 4.3 x 10^18.
    const int step = shift < 32 ? shift : 32;
    shift -= step;
    std::uint64_t carry = 0;
    for (std::uint64_t& limb : limbs) {
      const std::uint64_t v = (limb << step) + carry;  // below 10^9 x 2^32 + 2^33
      limb = v % BASE;
      carry = v / BASE;
    }
    // Carry left over after the top limb becomes new limbs, so the number grows as needed.
    for (; carry != 0; carry /= BASE) limbs.push_back(carry % BASE);
  }
  std::string out = std::to_string(limbs.back());
  // Limbs below the top one are padded to nine digits: limbs {5, 1}, least significant first,
  // print as "1000000005".
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    const std::string part = std::to_string(limbs[i]);
    out.append(9 - part.size(), '0');
    out += part;
  }
  return out;
}

// The digit text of an integral, finite, non-zero |x|.
std::string integral_digits(double x) {
  // The biased exponent is bits 52 to 62 of the IEEE-754 pattern.
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  // A non-zero integral double is at least 1, so it is normal.
  ensure(biased >= 1023, "integral double of at least 1");
  // The sign bit is masked off and the implicit leading 1 is restored as bit 52, so |x| equals
  // significand x 2^(biased - 1075). For 6.0, biased is 1025 and the significand is 3 x 2^51;
  // shifting right by 50 gives 6.
  const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  // Below 1075 the right shift drops only zero bits, because x is integral. From 1075 up, |x| is
  // the significand times a power of two that can exceed 64 bits, so shifted_decimal gives the
  // exact digits.
  if (biased < 1075) return std::to_string(significand >> (1075 - biased));
  return shifted_decimal(significand, biased - 1075);
}

// The result depends on the order of calls, so equal keys must feed their parts in the same order.
void hash_combine(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

struct KeyHash {
  std::size_t operator()(const LiteralKey& k) const { return hash_literal_key(k); }
};

}  // namespace

std::size_t hash_literal_key(const LiteralKey& key) {
  // Seeding with the variant index separates alternatives; None and Ellipsis hash to their index
  // alone.
  std::size_t seed = key.value.index();
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, LiteralKey::Number>) {
          hash_combine(seed, std::hash<std::string>{}(v.text));
        } else if constexpr (std::is_same_v<T, LiteralKey::Complex>) {
          hash_combine(seed, std::hash<std::string>{}(v.real));
          hash_combine(seed, std::hash<std::string>{}(v.imag));
        } else if constexpr (std::is_same_v<T, LiteralKey::Str>) {
          hash_combine(seed, std::hash<std::u32string>{}(v.code_points));
        } else if constexpr (std::is_same_v<T, LiteralKey::Bytes>) {
          hash_combine(seed, std::hash<std::string>{}(v.bytes));
        } else if constexpr (std::is_same_v<T, LiteralKey::Tuple>) {
          // The element count is mixed in before the elements' own hashes.
          hash_combine(seed, v.elements.size());
          for (const LiteralKey& e : v.elements) hash_combine(seed, hash_literal_key(e));
        }
      },
      key.value);
  return seed;
}

std::string float_key_text(double x) {
  // 0.0 and -0.0 both compare equal to 0, so both get "0", the same text as int 0 and False.
  if (x == 0) return "0";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  // 1.0 gives "1", as int 1 and True do; -3.0 gives "-" followed by the digits of 3. NaN fails x
  // == trunc(x) and gets the bit-pattern text.
  if (x == std::trunc(x)) return (x < 0 ? "-" : "") + integral_digits(x);
  // The "f" prefix keeps these texts apart from any integer's digits.
  return "f" + std::to_string(std::bit_cast<std::uint64_t>(x));
}

bool is_literal_key(const Expr& expr) {
  switch (expr.kind) {
    case ExprKind::Constant: return true;
    case ExprKind::UnaryOp: {
      auto& u = expr.as<ast::UnaryOp>();
      if (u.op != UnaryOperator::UAdd && u.op != UnaryOperator::USub) return false;
      const auto* c = u.operand->get_if<ast::Constant>();
      return c != nullptr && (c->value.is_int() || c->value.is_float() || c->value.is_complex());
    }
    case ExprKind::Tuple:
      for (const Expr* e : expr.as<ast::Tuple>().elts)
        if (!is_literal_key(*e)) return false;
      return true;
    default: return false;
  }
}

LiteralKey literal_key_of(const Expr& expr) {
  switch (expr.kind) {
    case ExprKind::Constant: return constant_literal_key(expr.as<ast::Constant>().value, false);
    case ExprKind::UnaryOp: {
      auto& u = expr.as<ast::UnaryOp>();
      // is_literal_key has already required a number Constant under the sign, so this cast holds;
      // "+" passes negate as false.
      return constant_literal_key(u.operand->as<ast::Constant>().value, u.op == UnaryOperator::USub);
    }
    case ExprKind::Tuple: {
      LiteralKey::Tuple t;
      for (const Expr* e : expr.as<ast::Tuple>().elts) t.elements.push_back(literal_key_of(*e));
      return LiteralKey{std::move(t)};
    }
    default: internal_failure("literal key of an expression that is none");
  }
}

LiteralKey constant_literal_key(const ConstantValue& value, bool negate) {
  switch (value.kind()) {
    case ConstantKind::None: return LiteralKey{LiteralKey::None{}};
    case ConstantKind::True: return LiteralKey{LiteralKey::Number{"1"}};
    case ConstantKind::False: return LiteralKey{LiteralKey::Number{"0"}};
    case ConstantKind::Ellipsis: return LiteralKey{LiteralKey::Ellipsis{}};
    case ConstantKind::Str: return LiteralKey{LiteralKey::Str{str_constant_code_points(value)}};
    case ConstantKind::Bytes: return LiteralKey{LiteralKey::Bytes{std::string(value.bytes())}};
    case ConstantKind::Int: {
      std::string_view digits = value.int_digits().as_str();
      while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
      if (digits.empty()) return LiteralKey{LiteralKey::Number{"0"}};
      return LiteralKey{LiteralKey::Number{(negate ? "-" : "") + std::string(digits)}};
    }
    case ConstantKind::Float: {
      const double x = negate ? -value.number() : value.number();
      return LiteralKey{LiteralKey::Number{float_key_text(x)}};
    }
    case ConstantKind::Complex: {
      const double y = negate ? -value.number() : value.number();
      // y == -y holds only for a zero imaginary part of either sign, as in 0j and -0j, which then
      // equal the number 0. For any other value the real part of a literal is zero, stored as "0".
      if (y == -y) return LiteralKey{LiteralKey::Number{"0"}};
      return LiteralKey{LiteralKey::Complex{"0", float_key_text(y)}};
    }
  }
  internal_failure("constant of unknown kind");
}

void check_duplicate_keys(NodeList<Expr*> keys, CorrectnessFindings& findings) {
  // The keys remembered since the last "**" entry or non-literal key, with the
  // line of the latest key equal to each. Remembered keys are pairwise distinct,
  // so a new key equals at most one of them.
  using Remembered = std::unordered_map<LiteralKey, std::uint32_t, KeyHash>;
  Remembered remembered;
  WorkSteps steps(LITERAL_KEY_STEPS);
  steps += keys.size();
  for (const Expr* key : keys) {
    // A null key (a "**" entry) or a non-literal key restarts the run: in {1: a, **d, 1: b} the
    // second 1 is not reported.
    if (key == nullptr || !is_literal_key(*key)) {
      // A fresh map rather than clear(), which costs the bucket count that a
      // long run of keys leaves large, again at every later run.
      if (!remembered.empty()) {
        steps += remembered.size() + remembered.bucket_count();
        Remembered().swap(remembered);
      }
      continue;
    }
    auto [it, added] = remembered.try_emplace(literal_key_of(*key), key->loc.line);
    if (added) continue;
    findings.report("QK102", key->loc, fmt::format(QK102_MESSAGE, it->second));
    it->second = key->loc.line;
  }
}

}  // namespace qm
