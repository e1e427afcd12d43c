// The reported position of a syntax error: its line and 1-based character column.

#include "support/parse_error.hpp"

namespace qm {

SyntaxErrorReport locate_syntax_error(ParseError error, std::string_view source) {
  if (error.offset) return {error.line, *error.offset, std::move(error.message)};
  const std::uint32_t want = error.line == 0 ? 1 : error.line;
  // Find the start of line `want`; lines end at "\n", "\r\n" or a lone "\r".
  std::size_t pos = 0;
  for (std::uint32_t line = 1; line < want; ++line) {
    while (pos < source.size() && source[pos] != '\n' && source[pos] != '\r') ++pos;
    if (pos >= source.size()) return {error.line, 1, std::move(error.message)};
    pos += (source[pos] == '\r' && pos + 1 < source.size() && source[pos + 1] == '\n') ? 2 : 1;
  }
  if (pos >= source.size()) return {error.line, 1, std::move(error.message)};
  std::size_t end = pos;
  while (end < source.size() && source[end] != '\n' && source[end] != '\r') ++end;
  if (end < source.size()) {
    end += (source[end] == '\r' && end + 1 < source.size() && source[end + 1] == '\n') ? 2 : 1;
  }
  const std::string_view line = source.substr(pos, end - pos);
  auto is_cont = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  std::size_t count_to = error.col < line.size() ? error.col : line.size();
  if (error.col != 0 && error.col < line.size() && is_cont(line[error.col])) count_to = line.size();
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < count_to; ++i) count += !is_cont(line[i]);
  return {error.line, count + 1, std::move(error.message)};
}

}  // namespace qm
