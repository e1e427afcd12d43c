// Whether the compiler folds an expression into a constant before it compiles
// it. The compiler places some errors at a statement's value when the value is
// a constant and at the statement otherwise, so the checks need to know what
// folds. 3.12 and 3.13 fold, after parsing, unary and binary operations whose
// operands are constants, tuples of constants and subscripts of constants
// (within size limits, and only where the operation raises nothing); from 3.14
// on these are folded later, and only __debug__ becomes a constant early.
//
// The model follows the values far enough to decide each fold: integers are
// exact up to 128 bits (the most that the size limits let a product, power or
// shift produce), strings, bytes and tuples are known by their sizes. Where it
// cannot follow a value (integers beyond 128 bits combined further, bytes
// taken apart) it says "not folded".

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "parser/compile/compile_checks.hpp"

namespace qm {

namespace {

using u128 = unsigned __int128;

// CPython's limits on what folding may build.
constexpr unsigned MAX_INT_BITS = 128;
constexpr std::int64_t MAX_COLLECTION_SIZE = 256;
constexpr std::int64_t MAX_STR_SIZE = 4096;
constexpr std::int64_t MAX_TOTAL_ITEMS = 1024;

// An integer: exact (sign and magnitude below 2^128), large (magnitude 2^128
// or more, value not followed) or unknown.
struct Int {
  enum class State : std::uint8_t { Exact, Large, Unknown } state = State::Exact;
  bool negative = false;
  u128 magnitude = 0;

  static Int exact(bool negative, u128 magnitude) { return Int{State::Exact, negative && magnitude != 0, magnitude}; }
  static Int unknown() { return Int{State::Unknown, false, 0}; }
  bool is_exact() const { return state == State::Exact; }
  bool is_zero() const { return is_exact() && magnitude == 0; }
  // The bits of the magnitude; large integers have more than 128.
  unsigned bits() const {
    if (state != State::Exact) return MAX_INT_BITS + 1;
    unsigned n = 0;
    for (u128 m = magnitude; m != 0; m >>= 1) ++n;
    return n;
  }
};

struct Value;
using Tuple = std::vector<Value>;

struct Value {
  enum class Kind : std::uint8_t { None, Ellipsis, Bool, Int, Float, Complex, Str, Bytes, Tuple, Opaque };
  explicit Value(Kind k) : kind(k) {}
  Kind kind;
  bool truth = false;  // Bool
  Int integer;         // Int
  double real = 0;     // Float; Complex (with imag)
  double imag = 0;
  std::int64_t size = 0;   // Str, Bytes: the length; Tuple: the count of items
  std::int64_t total = 0;  // Tuple: the count of items, those of nested tuples included
  Tuple items;             // Tuple, while small enough to follow (else empty)
  bool items_known = true;

  static Value of(Kind k) { return Value(k); }
  static Value boolean(bool b) {
    Value v(Kind::Bool);
    v.truth = b;
    return v;
  }
  static Value int_value(Int i) {
    Value v(Kind::Int);
    v.integer = i;
    return v;
  }
  static Value float_value(double d) {
    Value v(Kind::Float);
    v.real = d;
    return v;
  }
  static Value complex_value(std::complex<double> c) {
    Value v(Kind::Complex);
    v.real = c.real();
    v.imag = c.imag();
    return v;
  }
  static Value sized(Kind k, std::int64_t n) {
    Value v(k);
    v.size = n;
    return v;
  }
  static Value tuple(Tuple items) {
    Value v(Kind::Tuple);
    v.size = static_cast<std::int64_t>(items.size());
    v.total = v.size;
    for (const Value& item : items) v.total += item.kind == Kind::Tuple ? item.total : 0;
    v.items = std::move(items);
    return v;
  }
  // A tuple whose items are not followed: longer ones are only ever built by
  // concatenation, which folding does not limit.
  static Value large_tuple(std::int64_t size, std::int64_t total) {
    Value v(Kind::Tuple);
    v.size = size;
    v.total = total;
    v.items_known = false;
    return v;
  }

  bool is_int() const { return kind == Kind::Int || kind == Kind::Bool; }
  bool is_number() const { return is_int() || kind == Kind::Float || kind == Kind::Complex; }
  Int as_int() const { return kind == Kind::Bool ? Int::exact(false, truth ? 1 : 0) : integer; }
};

// Nothing: the fold fails (the operation raises or passes a limit) or the model
// cannot tell; either way the expression is not a constant to the checks.
using Folded = std::optional<Value>;

Int parse_int(std::string_view digits) {
  u128 m = 0;
  constexpr u128 max = ~u128{0};
  for (char c : digits) {
    unsigned d = static_cast<unsigned>(c - '0');
    if (m > (max - d) / 10) return Int{Int::State::Large, false, 0};
    m = m * 10 + d;
  }
  return Int::exact(false, m);
}

std::optional<double> to_double(const Value& v) {
  if (v.kind == Value::Kind::Float) return v.real;
  if (!v.is_int()) return std::nullopt;
  Int i = v.as_int();
  if (!i.is_exact()) return std::nullopt;  // may not fit a float
  double d = static_cast<double>(i.magnitude);
  return i.negative ? -d : d;
}

std::optional<std::complex<double>> to_complex(const Value& v) {
  if (v.kind == Value::Kind::Complex) return std::complex<double>(v.real, v.imag);
  auto d = to_double(v);
  if (!d) return std::nullopt;
  return std::complex<double>(*d, 0.0);
}

// Exact sums and differences of integers below 2^128; a magnitude that
// reaches 2^128 makes a large integer.
Int add_int(const Int& a, const Int& b) {
  if (!a.is_exact() || !b.is_exact()) return Int::unknown();
  if (a.negative == b.negative) {
    u128 m = a.magnitude + b.magnitude;
    if (m < a.magnitude) return Int{Int::State::Large, a.negative, 0};
    return Int::exact(a.negative, m);
  }
  if (a.magnitude >= b.magnitude) return Int::exact(a.negative, a.magnitude - b.magnitude);
  return Int::exact(b.negative, b.magnitude - a.magnitude);
}

Int negate(Int a) {
  if (a.state == Int::State::Unknown) return a;
  a.negative = !a.negative && (a.state != Int::State::Exact || a.magnitude != 0);
  return a;
}

// The value of an exact integer below 2^127 in magnitude, for the operations
// that need two's complement.
std::optional<__int128> small_signed(const Int& a) {
  if (!a.is_exact() || a.magnitude >> 127) return std::nullopt;
  auto v = static_cast<__int128>(a.magnitude);
  return a.negative ? -v : v;
}

Int from_signed(__int128 v) { return v < 0 ? Int::exact(true, static_cast<u128>(-v)) : Int::exact(false, static_cast<u128>(v)); }

// The integer as a C long (what the compiler's size checks read), or nothing
// when it does not fit or is not known.
std::optional<std::int64_t> as_long(const Int& a) {
  if (!a.is_exact() || a.magnitude > static_cast<u128>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  auto v = static_cast<std::int64_t>(a.magnitude);
  return a.negative ? -v : v;
}

// The most items (nested ones included) of a tuple whose items are followed.
constexpr std::int64_t MAX_FOLLOWED_ITEMS = MAX_TOTAL_ITEMS;

Value joined(const Value& a, const Value& b, std::int64_t times_b = 1) {
  std::int64_t size = a.size + b.size * times_b, total = a.total + b.total * times_b;
  if (!a.items_known || !b.items_known || total > MAX_FOLLOWED_ITEMS) return Value::large_tuple(size, total);
  Tuple items = a.items;
  for (std::int64_t i = 0; i < times_b; ++i) items.insert(items.end(), b.items.begin(), b.items.end());
  return Value::tuple(std::move(items));
}

Folded repeat(const Value& seq, const Int& count) {
  auto n = as_long(count);
  const std::int64_t size = seq.size;
  if (!n) return std::nullopt;  // too large to repeat by, or not known
  if (size != 0) {
    std::int64_t cap = seq.kind == Value::Kind::Tuple ? MAX_COLLECTION_SIZE : MAX_STR_SIZE;
    if (*n < 0 || *n > cap / size) return std::nullopt;
    // CPython's check of the items the repeat would hold, nested ones included.
    if (seq.kind == Value::Kind::Tuple && *n != 0 && seq.total > MAX_TOTAL_ITEMS / *n) return std::nullopt;
  }
  std::int64_t times = std::max<std::int64_t>(*n, 0);
  if (seq.kind != Value::Kind::Tuple) return Value::sized(seq.kind, size * times);
  return joined(Value::tuple({}), seq, times);
}

Folded multiply(const Value& a, const Value& b) {
  if (a.is_int() && b.is_int()) {
    Int x = a.as_int(), y = b.as_int();
    if (x.is_zero() || y.is_zero()) return Value::int_value(Int::exact(false, 0));
    if (x.bits() + y.bits() > MAX_INT_BITS) return std::nullopt;
    return Value::int_value(Int::exact(x.negative != y.negative, x.magnitude * y.magnitude));
  }
  auto sequence = [](const Value& v) {
    return v.kind == Value::Kind::Str || v.kind == Value::Kind::Bytes || v.kind == Value::Kind::Tuple;
  };
  if (a.is_int() && sequence(b)) return repeat(b, a.as_int());
  if (b.is_int() && sequence(a)) return repeat(a, b.as_int());
  if (!a.is_number() || !b.is_number()) return std::nullopt;
  if (a.kind == Value::Kind::Complex || b.kind == Value::Kind::Complex) {
    auto x = to_complex(a), y = to_complex(b);
    if (!x || !y) return std::nullopt;
    return Value::complex_value(*x * *y);
  }
  auto x = to_double(a), y = to_double(b);
  if (!x || !y) return std::nullopt;
  return Value::float_value(*x * *y);
}

double python_mod(double x, double y) {
  double m = std::fmod(x, y);
  if (m != 0 && ((y < 0) != (m < 0))) m += y;
  return m;
}

// Kept out of line, with the remainder taken by a product: g++ would otherwise
// join a division and a remainder of the same operands into one call of a
// runtime routine (__divmodti4) that runtimes before GCC 7 lack, and the wheel
// would need a newer libgcc than its platform tag promises.
[[gnu::noinline]] __int128 quotient(__int128 a, __int128 b) { return a / b; }

// Floor division and remainder of integers.
Folded divide_int(const Int& x, const Int& y, bool remainder) {
  if (y.is_zero()) return std::nullopt;
  auto a = small_signed(x), b = small_signed(y);
  if (!a || !b) {
    if (!y.is_exact()) return std::nullopt;
    return Value::int_value(Int::unknown());
  }
  __int128 q = quotient(*a, *b);
  __int128 r = *a - q * *b;
  if (r != 0 && ((r < 0) != (*b < 0))) {
    q -= 1;
    r += *b;
  }
  return Value::int_value(from_signed(remainder ? r : q));
}

Folded power(const Value& a, const Value& b) {
  if (a.is_int() && b.is_int()) {
    Int x = a.as_int(), y = b.as_int();
    if (y.state == Int::State::Unknown) return std::nullopt;
    if (!y.negative) {
      if (y.is_zero()) return Value::int_value(Int::exact(false, 1));
      if (x.is_zero()) return Value::int_value(Int::exact(false, 0));
      // A positive exponent too large for a size, or a result past 128 bits.
      if (!y.is_exact() || y.magnitude > MAX_INT_BITS || x.bits() > MAX_INT_BITS / static_cast<unsigned>(y.magnitude)) {
        return std::nullopt;
      }
      u128 m = 1;
      for (u128 i = 0; i < y.magnitude; ++i) m *= x.magnitude;
      return Value::int_value(Int::exact(x.negative && (y.magnitude & 1), m));
    }
    if (x.is_zero()) return std::nullopt;  // zero to a negative power
  }
  if (!a.is_number() || !b.is_number()) return std::nullopt;
  if (a.kind != Value::Kind::Complex && b.kind != Value::Kind::Complex) {
    auto x = to_double(a), y = to_double(b);
    if (!x || !y) return std::nullopt;
    if (*x == 0 && *y < 0) return std::nullopt;
    if (*x < 0 && std::isfinite(*y) && std::trunc(*y) != *y) {
      // A negative base to a fractional power gives a complex number.
      std::complex<double> c = std::pow(std::complex<double>(*x, 0), std::complex<double>(*y, 0));
      if (!std::isfinite(c.real()) || !std::isfinite(c.imag())) return std::nullopt;
      return Value::complex_value(c);
    }
    double r = std::pow(*x, *y);
    if (std::isinf(r) && std::isfinite(*x) && std::isfinite(*y)) return std::nullopt;  // overflow
    return Value::float_value(r);
  }
  auto x = to_complex(a), y = to_complex(b);
  if (!x || !y) return std::nullopt;
  if (*y == std::complex<double>(0, 0)) return Value::complex_value({1, 0});
  if (*x == std::complex<double>(0, 0)) {
    if (y->imag() != 0 || y->real() < 0) return std::nullopt;
    return Value::complex_value({0, 0});
  }
  std::complex<double> r = std::pow(*x, *y);
  if (!std::isfinite(r.real()) || !std::isfinite(r.imag())) return std::nullopt;
  return Value::complex_value(r);
}

Folded shift(const Value& a, const Value& b, bool left) {
  if (!a.is_int() || !b.is_int()) return std::nullopt;
  Int x = a.as_int(), y = b.as_int();
  if (!y.is_exact() && y.state != Int::State::Large) return std::nullopt;
  if (y.negative) return std::nullopt;  // negative shift count
  if (left) {
    if (x.is_zero()) return Value::int_value(x);
    if (y.is_zero()) return Value::int_value(x);
    if (!y.is_exact() || y.magnitude > MAX_INT_BITS || x.bits() > MAX_INT_BITS - static_cast<unsigned>(y.magnitude)) {
      return std::nullopt;
    }
    return Value::int_value(Int::exact(x.negative, x.magnitude << static_cast<unsigned>(y.magnitude)));
  }
  auto v = small_signed(x);
  if (!v) return Value::int_value(Int::unknown());
  if (!y.is_exact() || y.magnitude >= 127) return Value::int_value(from_signed(*v < 0 ? -1 : 0));
  return Value::int_value(from_signed(*v >> static_cast<unsigned>(y.magnitude)));
}

Folded bitwise(const Value& a, const Value& b, BinaryOperator op) {
  if (!a.is_int() || !b.is_int()) return std::nullopt;
  if (a.kind == Value::Kind::Bool && b.kind == Value::Kind::Bool) {
    bool r = op == BinaryOperator::BitAnd ? (a.truth && b.truth)
             : op == BinaryOperator::BitOr ? (a.truth || b.truth)
                                           : (a.truth != b.truth);
    return Value::boolean(r);
  }
  auto x = small_signed(a.as_int()), y = small_signed(b.as_int());
  if (!x || !y) return Value::int_value(Int::unknown());
  __int128 r = op == BinaryOperator::BitAnd ? (*x & *y) : op == BinaryOperator::BitOr ? (*x | *y) : (*x ^ *y);
  return Value::int_value(from_signed(r));
}

Folded binary(const Value& a, BinaryOperator op, const Value& b) {
  if (a.kind == Value::Kind::Opaque || b.kind == Value::Kind::Opaque) return std::nullopt;
  switch (op) {
    case BinaryOperator::Add:
    case BinaryOperator::Sub: {
      bool add = op == BinaryOperator::Add;
      if (a.is_int() && b.is_int()) {
        return Value::int_value(add_int(a.as_int(), add ? b.as_int() : negate(b.as_int())));
      }
      if (add && a.kind == b.kind &&
          (a.kind == Value::Kind::Str || a.kind == Value::Kind::Bytes)) {
        return Value::sized(a.kind, a.size + b.size);
      }
      if (add && a.kind == Value::Kind::Tuple && b.kind == Value::Kind::Tuple) return joined(a, b);
      if (!a.is_number() || !b.is_number()) return std::nullopt;
      if (a.kind == Value::Kind::Complex || b.kind == Value::Kind::Complex) {
        auto x = to_complex(a), y = to_complex(b);
        if (!x || !y) return std::nullopt;
        return Value::complex_value(add ? *x + *y : *x - *y);
      }
      auto x = to_double(a), y = to_double(b);
      if (!x || !y) return std::nullopt;
      return Value::float_value(add ? *x + *y : *x - *y);
    }
    case BinaryOperator::Mult: return multiply(a, b);
    case BinaryOperator::Div: {
      if (!a.is_number() || !b.is_number()) return std::nullopt;
      if (a.kind == Value::Kind::Complex || b.kind == Value::Kind::Complex) {
        auto x = to_complex(a), y = to_complex(b);
        if (!x || !y || *y == std::complex<double>(0, 0)) return std::nullopt;
        return Value::complex_value(*x / *y);
      }
      auto x = to_double(a), y = to_double(b);
      if (!x || !y || *y == 0) return std::nullopt;
      return Value::float_value(*x / *y);
    }
    case BinaryOperator::FloorDiv:
    case BinaryOperator::Mod: {
      bool remainder = op == BinaryOperator::Mod;
      // A string or bytes on the left is formatting, which folding leaves alone.
      if (!a.is_number() || !b.is_number()) return std::nullopt;
      if (a.kind == Value::Kind::Complex || b.kind == Value::Kind::Complex) return std::nullopt;
      if (a.is_int() && b.is_int()) return divide_int(a.as_int(), b.as_int(), remainder);
      auto x = to_double(a), y = to_double(b);
      if (!x || !y || *y == 0) return std::nullopt;
      return Value::float_value(remainder ? python_mod(*x, *y) : std::floor((*x - python_mod(*x, *y)) / *y));
    }
    case BinaryOperator::Pow: return power(a, b);
    case BinaryOperator::LShift: return shift(a, b, true);
    case BinaryOperator::RShift: return shift(a, b, false);
    case BinaryOperator::BitOr:
    case BinaryOperator::BitXor:
    case BinaryOperator::BitAnd: return bitwise(a, b, op);
    case BinaryOperator::MatMult: return std::nullopt;
  }
  return std::nullopt;
}

bool truth(const Value& v, bool& known) {
  known = true;
  switch (v.kind) {
    case Value::Kind::None: return false;
    case Value::Kind::Ellipsis: return true;
    case Value::Kind::Bool: return v.truth;
    case Value::Kind::Int: {
      known = v.integer.state != Int::State::Unknown;
      return !v.integer.is_zero();
    }
    case Value::Kind::Float: return v.real != 0;
    case Value::Kind::Complex: return v.real != 0 || v.imag != 0;
    case Value::Kind::Str:
    case Value::Kind::Bytes: return v.size != 0;
    case Value::Kind::Tuple: return v.size != 0;
    case Value::Kind::Opaque: known = false; return false;
  }
  return false;
}

Folded unary(UnaryOperator op, const Value& v) {
  if (op == UnaryOperator::Not) {
    bool known;
    bool t = truth(v, known);
    return known ? Value::boolean(!t) : Value::of(Value::Kind::Opaque);
  }
  if (v.is_int()) {
    Int i = v.as_int();
    if (op == UnaryOperator::UAdd) return Value::int_value(i);
    if (op == UnaryOperator::USub) return Value::int_value(negate(i));
    // ~x is -x - 1.
    return Value::int_value(add_int(negate(i), Int::exact(true, 1)));
  }
  if (op == UnaryOperator::Invert) return std::nullopt;
  if (v.kind == Value::Kind::Float) return Value::float_value(op == UnaryOperator::USub ? -v.real : v.real);
  if (v.kind == Value::Kind::Complex) {
    return op == UnaryOperator::USub ? Value::complex_value({-v.real, -v.imag}) : v;
  }
  return std::nullopt;
}

Folded subscript(const Value& seq, const Value& index) {
  if (!index.is_int()) return std::nullopt;
  std::int64_t size;
  switch (seq.kind) {
    case Value::Kind::Tuple:
      if (!seq.items_known) return std::nullopt;
      size = seq.size;
      break;
    case Value::Kind::Str:
    case Value::Kind::Bytes: size = seq.size; break;
    default: return std::nullopt;
  }
  auto i = as_long(index.as_int());
  if (!i) return std::nullopt;
  std::int64_t at = *i < 0 ? *i + size : *i;
  if (at < 0 || at >= size) return std::nullopt;
  if (seq.kind == Value::Kind::Tuple) return seq.items[static_cast<std::size_t>(at)];
  if (seq.kind == Value::Kind::Str) return Value::sized(Value::Kind::Str, 1);
  return Value::int_value(Int::unknown());  // a byte
}

Folded constant_value(const ConstantValue& c) {
  switch (c.kind()) {
    case ConstantKind::None: return Value::of(Value::Kind::None);
    case ConstantKind::Ellipsis: return Value::of(Value::Kind::Ellipsis);
    case ConstantKind::True: return Value::boolean(true);
    case ConstantKind::False: return Value::boolean(false);
    case ConstantKind::Int: return Value::int_value(parse_int(c.int_digits().as_str()));
    case ConstantKind::Float: return Value::float_value(c.number());
    case ConstantKind::Complex: return Value::complex_value({0, c.number()});
    case ConstantKind::Str: {
      // The length in code points: the bytes that start one in UTF-8.
      std::int64_t n = 0;
      for (char ch : c.str()) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1 : 0;
      return Value::sized(Value::Kind::Str, n);
    }
    case ConstantKind::Bytes: return Value::sized(Value::Kind::Bytes, static_cast<std::int64_t>(c.bytes().size()));
  }
  return std::nullopt;
}

// The folded value of an expression, folded from the leaves up as the
// compiler folds it.
Folded fold(const Expr& e) {
  switch (e.kind) {
    case ExprKind::Constant: return constant_value(e.as<ast::Constant>().value);
    case ExprKind::Name:
      if (e.ctx == ExprContext::Load && e.as<ast::Name>().id == "__debug__") return Value::boolean(true);
      return std::nullopt;
    case ExprKind::UnaryOp: {
      auto& u = e.as<ast::UnaryOp>();
      Folded v = fold(*u.operand);
      if (!v) return std::nullopt;
      return unary(u.op, *v);
    }
    case ExprKind::BinOp: {
      auto& b = e.as<ast::BinOp>();
      Folded l = fold(*b.left);
      if (!l) return std::nullopt;
      Folded r = fold(*b.right);
      if (!r) return std::nullopt;
      return binary(*l, b.op, *r);
    }
    case ExprKind::Tuple: {
      if (e.ctx != ExprContext::Load) return std::nullopt;
      Tuple items;
      for (const Expr* x : e.as<ast::Tuple>().elts) {
        Folded v = fold(*x);
        if (!v) return std::nullopt;
        items.push_back(std::move(*v));
      }
      return Value::tuple(std::move(items));
    }
    case ExprKind::Subscript: {
      if (e.ctx != ExprContext::Load) return std::nullopt;
      auto& s = e.as<ast::Subscript>();
      Folded v = fold(*s.value);
      if (!v) return std::nullopt;
      Folded i = fold(*s.slice);
      if (!i) return std::nullopt;
      if (v->kind == Value::Kind::Opaque || i->kind == Value::Kind::Opaque) return std::nullopt;
      return subscript(*v, *i);
    }
    default: return std::nullopt;
  }
}

}  // namespace

bool folds_to_constant(const Expr& e, GrammarTier tier) {
  if (e.kind == ExprKind::Constant) return true;
  if (tier == GrammarTier::Py314) {
    return e.kind == ExprKind::Name && e.ctx == ExprContext::Load && e.as<ast::Name>().id == "__debug__";
  }
  return fold(e).has_value();
}

}  // namespace qm
