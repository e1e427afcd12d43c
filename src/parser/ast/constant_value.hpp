#pragma once
// ConstantValue: the value of a Constant node (and of a MatchSingleton and of the
// source text of an Interpolation). Nine variants, in the order of their kind
// numbers; the variant index is the kind, so the value is a single std::variant.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "support/internal_failure.hpp"
#include "parser/ast/small_str.hpp"

namespace qm {

enum class ConstantKind : std::uint8_t {
  None = 0,
  True = 1,
  False = 2,
  Ellipsis = 3,
  Str = 4,      // Unicode code points (may hold lone surrogates)
  Bytes = 5,    // raw bytes
  Int = 6,      // decimal digit text, no sign, no leading zeros
  Float = 7,    // IEEE double
  Complex = 8,  // the imaginary part; a literal's real part is always 0
};

class ConstantValue {
 public:
  ConstantValue() = default;  // None

  static ConstantValue make_none() { return ConstantValue(std::in_place, NoneTag{}); }
  static ConstantValue make_true() { return ConstantValue(std::in_place, TrueTag{}); }
  static ConstantValue make_false() { return ConstantValue(std::in_place, FalseTag{}); }
  static ConstantValue make_bool(bool b) { return b ? make_true() : make_false(); }
  static ConstantValue make_ellipsis() { return ConstantValue(std::in_place, EllipsisTag{}); }
  static ConstantValue make_str(std::u32string code_points) { return ConstantValue(std::in_place, std::move(code_points)); }
  static ConstantValue make_bytes(std::string bytes) { return ConstantValue(std::in_place, std::move(bytes)); }
  static ConstantValue make_int(SmallStr digits) { return ConstantValue(std::in_place, std::move(digits)); }
  static ConstantValue make_float(double value) { return ConstantValue(std::in_place, value); }
  static ConstantValue make_complex(double imag) { return ConstantValue(std::in_place, ComplexImag{imag}); }

  ConstantKind kind() const noexcept { return static_cast<ConstantKind>(value_.index()); }
  bool is_none() const noexcept { return kind() == ConstantKind::None; }
  bool is_str() const noexcept { return kind() == ConstantKind::Str; }
  bool is_bytes() const noexcept { return kind() == ConstantKind::Bytes; }
  bool is_int() const noexcept { return kind() == ConstantKind::Int; }
  bool is_float() const noexcept { return kind() == ConstantKind::Float; }
  bool is_complex() const noexcept { return kind() == ConstantKind::Complex; }

  // Payload accessors; asking for the wrong variant is an internal failure.
  const std::u32string& str() const { return get<std::u32string>("str"); }
  std::u32string& str() { return const_cast<std::u32string&>(std::as_const(*this).str()); }
  const std::string& bytes() const { return get<std::string>("bytes"); }
  const SmallStr& int_digits() const { return get<SmallStr>("int"); }
  // The double of a Float, or the imaginary part of a Complex.
  double number() const {
    if (auto* c = std::get_if<ComplexImag>(&value_)) return c->imag;
    return get<double>("float or complex");
  }

  friend bool operator==(const ConstantValue&, const ConstantValue&) = default;

 private:
  struct NoneTag {
    friend bool operator==(NoneTag, NoneTag) = default;
  };
  struct TrueTag {
    friend bool operator==(TrueTag, TrueTag) = default;
  };
  struct FalseTag {
    friend bool operator==(FalseTag, FalseTag) = default;
  };
  struct EllipsisTag {
    friend bool operator==(EllipsisTag, EllipsisTag) = default;
  };
  struct ComplexImag {
    double imag;
    friend bool operator==(ComplexImag, ComplexImag) = default;
  };
  using Storage = std::variant<NoneTag, TrueTag, FalseTag, EllipsisTag, std::u32string, std::string, SmallStr,
                               double, ComplexImag>;

  template <class T>
  ConstantValue(std::in_place_t, T&& v) : value_(std::forward<T>(v)) {}

  template <class T>
  const T& get(const char* what) const {
    const T* p = std::get_if<T>(&value_);
    if (!p) [[unlikely]]
      internal_failure(std::string("constant is not a ") + what);
    return *p;
  }

  Storage value_;
};

static_assert(sizeof(ConstantValue) <= 40);

}  // namespace qm
