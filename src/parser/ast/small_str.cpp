/*
 * Holds the out-of-line parts of SmallStr: the exact-size heap copy of long text, and the display
 * and debug forms that the formatter writes, both counted in code points.
 */
#include "parser/ast/small_str.hpp"

#include <cstring>

#include "support/internal_failure.hpp"
#include "support/utf8.hpp"
#include "parser/literals/constant_repr.hpp"
#include "parser/literals/unicode.hpp"

namespace qm {

// The copy has no terminator, and release frees it with delete[].
void SmallStr::init_heap(std::string_view text) {
  char* copy = new char[text.size()];
  std::memcpy(copy, text.data(), text.size());
  raw_.heap = Heap{};
  raw_.heap.tag = HEAP_TAG;
  raw_.heap.ptr = copy;
  raw_.heap.len = text.size();
}

namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte length of the first n characters of text (all of it when shorter).
std::size_t prefix_bytes(std::string_view text, std::size_t n) {
  std::size_t i = 0;
  // Each step passes one lead byte and its continuation bytes, so "né" gives 1 for n=1 and 3 for
  // n=2.
  for (; i < text.size() && n > 0; --n) {
    ++i;
    while (i < text.size() && is_continuation(text[i])) ++i;
  }
  return i;
}

}  // namespace

void SmallStr::fmt_display(std::string& out, std::size_t width, std::string_view fill, char align,
                           std::size_t precision) const {
  std::string_view text = as_str();
  if (precision != SIZE_MAX) text = text.substr(0, prefix_bytes(text, precision));
  std::size_t chars = count_utf8_chars(text);
  std::size_t pad = width > chars ? width - chars : 0;
  // '>' puts all padding before, '^' puts half before, rounded down (pad 5 gives 2 before and 3
  // after), and '<' or 0 puts none before.
  std::size_t before = align == '>' ? pad : align == '^' ? pad / 2 : 0;
  for (std::size_t k = 0; k < before; ++k) out += fill;
  out += text;
  for (std::size_t k = before; k < pad; ++k) out += fill;
}

void SmallStr::fmt_debug(std::string& out) const {
  std::string_view text = as_str();
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const DecodedChar d = utf8_char_at(text, i, Surrogates::Pass);
    const char32_t cp = d.cp;
    i += d.size;
    switch (cp) {
      case 0: out += "\\0"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case '\\': out += "\\\\"; continue;
      case '"': out += "\\\""; continue;
      default: break;
    }
    // A real U+FFFD takes three bytes, so one byte decoding to it was not valid UTF-8.
    const bool malformed = cp == 0xFFFD && d.size == 1;  // written escaped, never as a stray byte
    if (malformed || is_grapheme_extend(cp) || !is_printable(cp))
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
    else
      out.append(text.substr(start, i - start));
  }
  out += '"';
}

}  // namespace qm
