#pragma once
// A statement cut into segments for the statement layout: one per token, an
// f-string or t-string counting as one, each with its bracket depth, its
// spacing against the previous segment and its kind.

#include <cstdint>
#include <string>
#include <string_view>

#include "lexer/token.hpp"

namespace qm {

// Fixed values: the layout tests them.
enum class SegmentKind : std::uint8_t {
  OpenBracket = 0,   // "(", "[" or "{"
  CloseBracket = 1,  // ")", "]" or "}"
  Comma = 2,         // ","
  Operator = 3,      // any other Op token
  Atom = 4,          // names, keywords, numbers
  StringAtom = 5,    // a String token, or a whole f-string or t-string
};

struct Segment {
  std::string text;
  // Brackets open before this segment; a closing bracket still counts its own
  // pair, so it has the depth of the segments inside it.
  std::uint64_t depth = 0;
  // 1 when one space separates it from the previous segment on a joined line;
  // 0 for the first segment.
  std::uint8_t space_before = 0;
  SegmentKind kind = SegmentKind::Atom;
  friend bool operator==(const Segment&, const Segment&) = default;
};

// The kind of a token's segment: brackets and commas by their text alone, then
// String tokens (and the whole f-strings and t-strings the builder makes into
// String tokens), other Op tokens, and everything else.
constexpr SegmentKind segment_kind(std::string_view text, TokenKind kind) noexcept {
  if (text == "(" || text == "[" || text == "{") return SegmentKind::OpenBracket;
  if (text == ")" || text == "]" || text == "}") return SegmentKind::CloseBracket;
  if (text == ",") return SegmentKind::Comma;
  if (kind == TokenKind::String) return SegmentKind::StringAtom;
  if (kind == TokenKind::Op) return SegmentKind::Operator;
  return SegmentKind::Atom;
}

}  // namespace qm
