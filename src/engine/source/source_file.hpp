#pragma once
// The per-file model of the decoded text: its lines, their start offsets and
// its suppression comments, and the conversion of byte positions into reported
// positions (1-based line, 1-based column counted in characters).

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/source/noqa.hpp"

namespace qm {

struct Position {
  uint64_t line = 0;    // 1-based
  uint64_t column = 0;  // 1-based, in characters
  auto operator<=>(const Position&) const = default;
};

struct SourceFile {
  std::vector<std::string_view> lines;  // each without its terminator
  std::vector<uint64_t> line_starts;    // 0, then the offset after every terminator
  std::string_view text;                // borrowed; must outlive the SourceFile
  NoqaMap noqa;
  // For a text with non-ASCII bytes: the number of characters that begin in its
  // first k * CHAR_MARK_STEP bytes, for every k. A conversion then counts at
  // most one step of bytes, so many findings on one long line stay linear.
  std::vector<uint64_t> char_marks;
  static constexpr uint64_t CHAR_MARK_STEP = 256;

  // Indexes the lines (LF, CR and CR LF each end one), then reads the comments,
  // given as (start, end) byte ranges in source order, into the NoqaMap. Each
  // element of `comment_ranges` unpacks into (start, end).
  template <class CommentRanges>
  static SourceFile build(std::string_view text, const CommentRanges& comment_ranges) {
    SourceFile file = index_lines(text);
    for (const auto& [start, end] : comment_ranges) {
      file.noqa.add_comment(text, static_cast<uint64_t>(start), static_cast<uint64_t>(end), file.line_starts);
    }
    return file;
  }

  // The line structure alone, with an empty NoqaMap.
  static SourceFile index_lines(std::string_view text);

  // (1-based line, 0-based byte column) to a position. Line 0 takes the column as
  // an offset into the whole text; a column past the line's terminator moves on
  // to the line where that offset lies; a line beyond the text gives (line, 1).
  Position position(uint32_t line, uint32_t byte_column) const;

  // A byte offset (at most the text's length) to a position. An offset inside a
  // multi-byte character counts the characters that begin before it.
  Position offset_to_position(uint64_t offset) const;

  // The position of the name of the def, "async def" or class statement at
  // (line, byte column); the statement's own position when its line does not
  // read keyword, white space, name there.
  Position name_position(uint32_t line, uint32_t byte_column, std::string_view name) const;

  // The number of characters that begin before the byte offset.
  uint64_t chars_before(uint64_t offset) const;
};

}  // namespace qm
