#include "engine/source/decoding.hpp"

#include <algorithm>
#include <cstddef>

#include <fmt/format.h>

#include "support/utf8.hpp"

namespace qm {

namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";

bool is_name_byte(char c) {  // [-\w.] with ASCII \w
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         c == '-' || c == '.';
}

// Whether the declared name, lower-cased, is `lower`.
bool equals_lower(std::string_view name, std::string_view lower) {
  return std::ranges::equal(name, lower,
                            [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a + 32) : a) == b; });
}

bool is_accepted(std::string_view name) {
  return std::ranges::any_of(ACCEPTED_ENCODINGS, [&](std::string_view a) { return equals_lower(name, a); });
}

// The first two lines of the body at most (fewer when it ends sooner), each
// ended by LF, CR or CR LF, without their terminators.
struct FirstLines {
  std::array<std::string_view, 2> lines;
  int count = 0;
};

FirstLines first_two_lines(std::string_view body) {
  FirstLines out;
  std::size_t pos = 0;
  while (out.count < 2 && pos < body.size()) {
    std::size_t end = body.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = body.size();
    out.lines[out.count++] = body.substr(pos, end - pos);
    pos = end;
    if (pos < body.size()) pos += (body[pos] == '\r' && pos + 1 < body.size() && body[pos + 1] == '\n') ? 2 : 1;
  }
  return out;
}

}  // namespace

// (?-u)^[ \t\x0c]*#.*?coding[:=][ \t]*([-\w.]+)
// The anchor allows one start; the blanks before "#" and before the name are
// followed by bytes they cannot match, so taking them greedily is the only way.
// The lazy ".*?" makes the first "coding[:=]" that is followed (after blanks) by a
// name byte the match, whatever bytes lie between it and the "#".
std::optional<std::string_view> match_coding_line(std::string_view line) {
  line = line.substr(0, line.find('\n'));  // no part of the pattern matches LF
  std::size_t i = line.find_first_not_of(" \t\f");
  if (i == std::string_view::npos || line[i] != '#') return std::nullopt;
  for (std::size_t p = line.find("coding", i + 1); p != std::string_view::npos;
       p = line.find("coding", p + 1)) {
    std::size_t q = p + 6;
    if (q >= line.size() || (line[q] != ':' && line[q] != '=')) continue;
    ++q;
    while (q < line.size() && (line[q] == ' ' || line[q] == '\t')) ++q;
    std::size_t end = q;
    while (end < line.size() && is_name_byte(line[end])) ++end;
    if (end > q) return line.substr(q, end - q);
  }
  return std::nullopt;
}

std::optional<std::string_view> decode_source(std::string_view raw) {
  std::string_view body = raw;
  if (body.starts_with(BOM)) body.remove_prefix(BOM.size());

  // At most the first two lines are tested; both must declare an accepted name
  // if they declare one at all.
  const FirstLines first = first_two_lines(body);
  for (int n = 0; n < first.count; ++n) {
    if (auto name = match_coding_line(first.lines[n]); name && !is_accepted(*name)) return std::nullopt;
  }

  if (!is_valid_utf8(body)) return std::nullopt;
  return body;
}

std::optional<CodingProblem> find_coding_problem(std::string_view raw) {
  const bool bom = raw.starts_with(BOM);
  const FirstLines first = first_two_lines(bom ? raw.substr(BOM.size()) : raw);
  for (int n = 0; n < first.count; ++n) {
    const std::string_view text = first.lines[n];
    const uint32_t line = static_cast<uint32_t>(n + 1);
    if (auto name = match_coding_line(text)) {
      if (bom && (equals_lower(*name, "utf8") || equals_lower(*name, "utf8-sig"))) {
        return CodingProblem{fmt::format("encoding problem: {} with BOM", *name), line};
      }
      if (!bom && equals_lower(*name, "utf8-sig")) {
        return CodingProblem{fmt::format("unknown encoding: {}", *name), line};
      }
      return std::nullopt;
    }
    // Line 2 counts only after a blank or comment line 1.
    const std::size_t start = text.find_first_not_of(" \t\f");
    if (start != std::string_view::npos && text[start] != '#') return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace qm
