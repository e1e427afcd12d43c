#pragma once
// SmallStr: the identifier string of the syntax tree (and the decimal text of
// integer constants). Texts of up to 22 bytes live inline; longer ones own an
// exact-size heap copy. The first byte tells the two forms apart, so two
// SmallStr holding the same text always have the same form.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "support/internal_failure.hpp"

namespace qm {

class SmallStr {
 public:
  static constexpr std::size_t INLINE_CAPACITY = 22;

  SmallStr() noexcept { set_empty(); }
  explicit SmallStr(std::string_view text) { init(text); }
  SmallStr(const char* text) : SmallStr(std::string_view(text)) {}
  SmallStr(const std::string& text) : SmallStr(std::string_view(text)) {}

  SmallStr(const SmallStr& other) { init(other.as_str()); }
  SmallStr(SmallStr&& other) noexcept {
    raw_ = other.raw_;
    other.set_empty();
  }
  SmallStr& operator=(const SmallStr& other) {
    if (this != &other) {
      SmallStr copy(other);
      swap(copy);
    }
    return *this;
  }
  SmallStr& operator=(SmallStr&& other) noexcept {
    if (this != &other) {
      release();
      raw_ = other.raw_;
      other.set_empty();
    }
    return *this;
  }
  ~SmallStr() { release(); }

  void swap(SmallStr& other) noexcept { std::swap(raw_, other.raw_); }

  // The text of either form. An inline length above 22 is an internal failure.
  std::string_view as_str() const {
    if (raw_.inl.tag == HEAP_TAG) return {raw_.heap.ptr, static_cast<std::size_t>(raw_.heap.len)};
    ensure(raw_.inl.len <= INLINE_CAPACITY, "SmallStr inline length above 22");
    return {raw_.inl.data, raw_.inl.len};
  }

  bool is_inline() const noexcept { return raw_.inl.tag == INLINE_TAG; }

  // Makes `text`, of at most INLINE_CAPACITY bytes, this string's text and
  // answers whether every byte of it is ASCII: the loads that copy the bytes
  // test them too.
  bool assign_short_ascii(std::string_view text) noexcept {
    release();
    raw_.inl = Inline{};
    raw_.inl.len = static_cast<std::uint8_t>(text.size());
    return (copy_short(raw_.inl.data, text.data(), text.size()) & 0x80808080u) == 0;
  }
  std::size_t size() const { return as_str().size(); }
  bool empty() const { return as_str().empty(); }

  friend bool operator==(const SmallStr& a, const SmallStr& b) { return a.as_str() == b.as_str(); }
  friend bool operator==(const SmallStr& a, std::string_view b) { return a.as_str() == b; }
  friend bool operator==(const SmallStr& a, const char* b) { return a.as_str() == std::string_view(b); }
  friend bool operator==(const SmallStr& a, const std::string& b) { return a.as_str() == b; }
  friend auto operator<=>(const SmallStr& a, const SmallStr& b) { return a.as_str() <=> b.as_str(); }

  // Appends the text, honouring width, fill, alignment and precision, all
  // counted in characters (code points), not in bytes or display columns.
  // align is '<', '>', '^', or 0 for the default (left for text).
  void fmt_display(std::string& out, std::size_t width = 0, std::string_view fill = " ",
                   char align = 0, std::size_t precision = SIZE_MAX) const;

  // Appends the debug form: the text between double quotes, with \0 \t \r \n \\ \"
  // escaped and every non-printable or grapheme-extending character written as
  // \u{hex}. The single quote is not escaped.
  void fmt_debug(std::string& out) const;

 private:
  static constexpr std::uint8_t INLINE_TAG = 0;
  static constexpr std::uint8_t HEAP_TAG = 1;

  struct Inline {
    std::uint8_t tag;
    std::uint8_t len;
    char data[INLINE_CAPACITY];
  };
  struct Heap {
    std::uint8_t tag;
    std::uint8_t pad[7];
    char* ptr;
    std::uint64_t len;
  };
  union Raw {
    Inline inl;
    Heap heap;
  } raw_;

  void set_empty() noexcept {
    raw_.inl = Inline{};
  }
  void init(std::string_view text) {
    if (text.size() > INLINE_CAPACITY) [[unlikely]] {
      init_heap(text);
      return;
    }
    raw_.inl = Inline{};
    raw_.inl.len = static_cast<std::uint8_t>(text.size());
    copy_short(raw_.inl.data, text.data(), text.size());
  }
  void init_heap(std::string_view text);
  // Copies n <= 22 bytes by a few fixed-size, possibly overlapping moves (no
  // library call for an identifier's few bytes). The moves cover every byte;
  // the result has bit 7 of some byte set when a byte copied has it set.
  static std::uint32_t copy_short(char* to, const char* from, std::size_t n) noexcept {
    if (n >= 8) {
      std::uint64_t a, b, c = 0;
      std::memcpy(&a, from, 8);
      if (n > 16) std::memcpy(&c, from + 8, 8);
      std::memcpy(&b, from + n - 8, 8);
      std::memcpy(to, &a, 8);
      if (n > 16) std::memcpy(to + 8, &c, 8);
      std::memcpy(to + n - 8, &b, 8);
      const std::uint64_t bits = a | b | c;
      return static_cast<std::uint32_t>(bits | bits >> 32);
    }
    if (n >= 4) {
      std::uint32_t a, b;
      std::memcpy(&a, from, 4);
      std::memcpy(&b, from + n - 4, 4);
      std::memcpy(to, &a, 4);
      std::memcpy(to + n - 4, &b, 4);
      return a | b;
    }
    if (n > 0) {
      const auto a = static_cast<unsigned char>(from[0]);
      const auto b = static_cast<unsigned char>(from[n / 2]);
      const auto c = static_cast<unsigned char>(from[n - 1]);
      to[0] = static_cast<char>(a);
      to[n / 2] = static_cast<char>(b);
      to[n - 1] = static_cast<char>(c);
      return a | b | c;
    }
    return 0;
  }
  void release() noexcept {
    if (raw_.inl.tag == HEAP_TAG) delete[] raw_.heap.ptr;
  }
};

static_assert(sizeof(SmallStr) == 24);

// Identifiers are short: a multiply-xor hash over 8-byte words beats the
// library's byte hash on them.
struct SmallStrHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
      h ^= h >> 31;
    }
    // The last bytes, the first of them lowest (as a little-endian load of
    // them would place them), without a library call for the short copy.
    std::uint64_t tail = 0;
    for (std::size_t k = s.size(); k > i; --k) tail = tail << 8 | static_cast<unsigned char>(s[k - 1]);
    // Final mix, so that the low bits (the probe start) depend on every byte.
    h ^= tail;
    h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDull;
    h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return static_cast<std::size_t>(h ^ (h >> 33));
  }
  std::size_t operator()(const SmallStr& s) const noexcept { return (*this)(s.as_str()); }
};
struct SmallStrEqual {
  using is_transparent = void;
  static std::string_view view(std::string_view s) noexcept { return s; }
  static std::string_view view(const SmallStr& s) { return s.as_str(); }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return view(a) == view(b);
  }
};

}  // namespace qm

template <>
struct std::hash<qm::SmallStr> {
  std::size_t operator()(const qm::SmallStr& s) const noexcept {
    return std::hash<std::string_view>{}(s.as_str());
  }
};

// "{}" writes the text (with [[fill]align][width][.precision] counted in
// characters); "{:?}" writes the debug form.
template <>
struct fmt::formatter<qm::SmallStr> {
  std::string fill = " ";
  char align = 0;
  std::size_t width = 0;
  std::size_t precision = SIZE_MAX;
  bool debug = false;

  constexpr auto parse(format_parse_context& ctx) -> decltype(ctx.begin()) {
    auto it = ctx.begin();
    auto end = ctx.end();
    auto is_align = [](char c) { return c == '<' || c == '>' || c == '^'; };
    if (it != end && *it != '}') {
      // A fill is one character (possibly multi-byte UTF-8) followed by an alignment.
      auto len = [](char c) -> int {
        auto u = static_cast<unsigned char>(c);
        return u < 0x80 ? 1 : u < 0xE0 ? 2 : u < 0xF0 ? 3 : 4;
      };
      int n = len(*it);
      if (end - it > n && is_align(it[n])) {
        fill.assign(it, it + n);
        align = it[n];
        it += n + 1;
      } else if (is_align(*it)) {
        align = *it++;
      }
      while (it != end && *it >= '0' && *it <= '9') width = width * 10 + static_cast<std::size_t>(*it++ - '0');
      if (it != end && *it == '.') {
        ++it;
        precision = 0;
        while (it != end && *it >= '0' && *it <= '9')
          precision = precision * 10 + static_cast<std::size_t>(*it++ - '0');
      }
      if (it != end && *it == '?') {
        debug = true;
        ++it;
      } else if (it != end && *it == 's') {
        ++it;
      }
      if (it != end && *it != '}') throw format_error("invalid format specifier for SmallStr");
    }
    return it;
  }

  template <class FormatContext>
  auto format(const qm::SmallStr& s, FormatContext& ctx) const -> decltype(ctx.out()) {
    std::string text;
    if (debug)
      s.fmt_debug(text);
    else
      s.fmt_display(text, width, fill, align, precision);
    return std::copy(text.begin(), text.end(), ctx.out());
  }
};
