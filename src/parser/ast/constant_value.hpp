#pragma once
// ConstantValue: the value of a Constant node (and of a MatchSingleton and of the
// source text of an Interpolation). Nine variants, in the order of their kind
// numbers; the variant index is the kind, so the value is a single std::variant.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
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
  Str = 4,      // UTF-8 text (lone surrogates in their three-byte form)
  Bytes = 5,    // raw bytes
  Int = 6,      // decimal digit text, no sign, no leading zeros
  Float = 7,    // IEEE double
  Complex = 8,  // the imaginary part; a literal's real part is always 0
};

// The text of a Str constant: UTF-8, where a lone surrogate (from an escape
// like "\ud800") takes the three-byte form that Python's "surrogatepass" error
// handler writes. Two forms: a view of bytes held elsewhere (the parser's: the
// bytes live in the arena of the tree that holds the constant, so they live as
// long as the node) or an owned heap copy. Copying always makes an owned copy,
// so a copy taken out of a tree outlives the tree; moving keeps the form.
class StrText {
 public:
  StrText() noexcept = default;
  // An owned copy of the bytes.
  static StrText copy_of(std::string_view utf8) {
    StrText t;
    t.size_ = utf8.size();
    if (!utf8.empty()) {
      char* p = new char[utf8.size()];
      std::memcpy(p, utf8.data(), utf8.size());
      t.data_ = p;
      t.owned_ = true;
    }
    return t;
  }
  // A view of bytes that outlive every holder of the result (arena bytes of the
  // tree it goes into).
  static StrText view_of(std::string_view utf8) noexcept {
    StrText t;
    t.data_ = utf8.data();
    t.size_ = utf8.size();
    return t;
  }
  StrText(const StrText& other) : StrText(copy_of(other.text())) {}
  StrText(StrText&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        owned_(std::exchange(other.owned_, false)) {}
  StrText& operator=(StrText other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(owned_, other.owned_);
    return *this;
  }
  ~StrText() {
    if (owned_) delete[] data_;
  }

  std::string_view text() const noexcept { return {data_, size_}; }
  bool owned() const noexcept { return owned_; }
  friend bool operator==(const StrText& a, const StrText& b) noexcept { return a.text() == b.text(); }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  bool owned_ = false;
};

// The bytes of a Bytes constant: an owned copy (StrText holds any bytes).
struct ByteText {
  StrText bytes;
  friend bool operator==(const ByteText&, const ByteText&) = default;
};

class ConstantValue {
 public:
  ConstantValue() = default;  // None

  static ConstantValue make_none() { return ConstantValue(std::in_place, NoneTag{}); }
  static ConstantValue make_true() { return ConstantValue(std::in_place, TrueTag{}); }
  static ConstantValue make_false() { return ConstantValue(std::in_place, FalseTag{}); }
  static ConstantValue make_bool(bool b) { return b ? make_true() : make_false(); }
  static ConstantValue make_ellipsis() { return ConstantValue(std::in_place, EllipsisTag{}); }
  // A Str holding an owned copy of the UTF-8 text.
  static ConstantValue make_str(std::string_view utf8) { return ConstantValue(std::in_place, StrText::copy_of(utf8)); }
  // A Str viewing UTF-8 bytes that outlive it (see StrText::view_of).
  static ConstantValue make_str_view(std::string_view utf8) {
    return ConstantValue(std::in_place, StrText::view_of(utf8));
  }
  static ConstantValue make_bytes(std::string_view bytes) {
    return ConstantValue(std::in_place, ByteText{StrText::copy_of(bytes)});
  }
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
  // The UTF-8 text of a Str (see StrText); code points through str_code_points
  // (parser/literals/unicode.hpp) where a rule needs them.
  std::string_view str() const { return get<StrText>("str").text(); }
  // Whether the value holds memory of its own (an owned Str text).
  bool owns_str_text() const noexcept {
    const StrText* t = std::get_if<StrText>(&value_);
    return t != nullptr && t->owned();
  }
  std::string_view bytes() const { return get<ByteText>("bytes").bytes.text(); }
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
  using Storage = std::variant<NoneTag, TrueTag, FalseTag, EllipsisTag, StrText, ByteText, SmallStr,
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

static_assert(sizeof(ConstantValue) <= 32);

}  // namespace qm
