#include "engine/source/noqa.hpp"

#include <algorithm>

#include "engine/source/noqa_patterns.hpp"
#include "support/internal_failure.hpp"
#include "support/utf8.hpp"

namespace qm {

namespace {

// Whether the comment holds "noqa" in any mix of ASCII case: the cheap test that
// keeps the pattern searches away from almost every comment.
bool mentions_noqa(std::string_view comment) {
  for (std::size_t i = 0; i + 4 <= comment.size(); ++i) {
    if ((comment[i] | 0x20) == 'n' && (comment[i + 1] | 0x20) == 'o' && (comment[i + 2] | 0x20) == 'q' &&
        (comment[i + 3] | 0x20) == 'a') {
      return true;
    }
  }
  return false;
}

}  // namespace

bool NoqaEntry::covers(std::string_view code) const {
  if (kind == Kind::Blanket) return true;
  return std::ranges::any_of(codes, [&](const std::string& prefix) { return code.starts_with(prefix); });
}

void NoqaMap::add_comment(std::string_view text, uint64_t start, uint64_t end,
                          std::span<const uint64_t> line_starts) {
  ensure(start <= end && end <= text.size(), "comment range inside the text");
  const std::string_view comment = text.substr(start, end - start);
  if (!mentions_noqa(comment)) return;

  if (auto file = match_file_noqa(comment)) {
    auto it = entries_.find(FILE_NOQA_KEY);
    if (!file->codes) {
      entries_.insert_or_assign(FILE_NOQA_KEY, NoqaEntry::blanket());
    } else if (it == entries_.end()) {
      entries_.emplace(FILE_NOQA_KEY, NoqaEntry::with_codes(split_noqa_codes(*file->codes)));
    } else if (it->second.kind == NoqaEntry::Kind::Codes) {
      auto& stored = it->second.codes;
      for (std::string& code : split_noqa_codes(*file->codes)) {
        if (std::ranges::find(stored, code) == stored.end()) stored.push_back(std::move(code));
      }
    }
    return;
  }

  if (auto m = match_noqa(comment)) {
    // The line on which the hash sign stands.
    const auto line = static_cast<uint64_t>(std::ranges::upper_bound(line_starts, start) - line_starts.begin());
    ensure(line >= 1, "line starts begin with 0");
    entries_.insert_or_assign(line, m->codes ? NoqaEntry::with_codes(split_noqa_codes(*m->codes))
                                             : NoqaEntry::blanket());
  }
}

bool NoqaMap::suppresses(uint64_t line, std::string_view code) const {
  if (entries_.empty()) return false;
  if (const NoqaEntry* file = find(FILE_NOQA_KEY); file && file->covers(code)) return true;
  const NoqaEntry* entry = find(line);
  return entry && entry->covers(code);
}

const NoqaEntry* NoqaMap::find(uint64_t line) const {
  auto it = entries_.find(line);
  return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> split_noqa_codes(std::string_view codes) {
  std::vector<std::string> out;
  std::string piece;
  auto flush = [&] {
    if (!piece.empty()) out.push_back(std::move(piece));
    piece.clear();
  };
  for (std::size_t pos = 0; pos < codes.size();) {
    const DecodedChar d = utf8_char_at(codes, pos);
    if (is_code_separator(d.cp)) {
      flush();
    } else if (d.cp >= 'a' && d.cp <= 'z') {
      piece.push_back(static_cast<char>(d.cp - 32));
    } else if (d.cp == U'\u017F') {  // LONG S upper-cases to S
      piece.push_back('S');
    } else {
      piece.append(codes.substr(pos, d.size));
    }
    pos += d.size;
  }
  flush();
  return out;
}

}  // namespace qm
