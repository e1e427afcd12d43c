/*
 * Reads suppression comments into a NoqaMap keyed by line, with FILE_NOQA_KEY for the file-level
 * directive, and answers per finding whether the file's entry or the line's covers a code.
 * NoqaEntry keeps its codes as a list and, past INDEXED_FROM of them, also as a set kept in step
 * with that list. The bytes read and the codes compared or looked up are added to the map's step
 * counter.
 */
#include "engine/source/noqa.hpp"

#include <algorithm>

#include "engine/source/noqa_patterns.hpp"
#include "support/internal_failure.hpp"
#include "support/utf8.hpp"

namespace qm {

WorkCounter NOQA_STEPS("noqa steps");

namespace {

// Whether the comment holds "noqa" in any mix of ASCII case: the cheap test that
// keeps the pattern searches away from almost every comment.
bool mentions_noqa(std::string_view comment) {
  for (std::size_t i = 0; i + 4 <= comment.size(); ++i) {
    // OR-ing 0x20 maps 'N' (0x4E) and 'n' (0x6E) alike to 'n', so "NoQA" matches as well.
    if ((comment[i] | 0x20) == 'n' && (comment[i + 1] | 0x20) == 'o' && (comment[i + 2] | 0x20) == 'q' &&
        (comment[i + 3] | 0x20) == 'a') {
      return true;
    }
  }
  return false;
}

}  // namespace

NoqaEntry NoqaEntry::with_codes(std::vector<std::string> codes) {
  NoqaEntry entry;
  entry.kind = Kind::Codes;
  entry.codes = std::move(codes);
  // Nine or more codes get the set at once; eight or fewer are only scanned.
  if (entry.codes.size() > INDEXED_FROM) entry.index_codes();
  return entry;
}

void NoqaEntry::index_codes() { index_.emplace(codes.begin(), codes.end()); }

bool NoqaEntry::holds(std::string_view code, uint64_t* steps) const {
  if (index_) {
    if (steps != nullptr) ++*steps;
    return index_->contains(code);
  }
  if (steps != nullptr) *steps += codes.size();
  return std::ranges::find(codes, code) != codes.end();
}

bool NoqaEntry::covers(std::string_view code, uint64_t* steps) const {
  if (kind == Kind::Blanket) return true;
  if (!index_) {
    if (steps != nullptr) *steps += codes.size();
    return std::ranges::any_of(codes, [&](const std::string& prefix) { return code.starts_with(prefix); });
  }
  // Every stored code is non-empty: look up each non-empty prefix of the code.
  for (std::size_t n = 1; n <= code.size(); ++n) {
    if (steps != nullptr) ++*steps;
    if (index_->contains(code.substr(0, n))) return true;
  }
  return false;
}

void NoqaEntry::add_codes(std::vector<std::string> more, uint64_t* steps) {
  for (std::string& code : more) {
    // A code already held is skipped, so list and set stay equal; the set is built once the list
    // grows past INDEXED_FROM.
    if (holds(code, steps)) continue;
    if (index_) index_->insert(code);
    codes.push_back(std::move(code));
    if (!index_ && codes.size() > INDEXED_FROM) index_codes();
  }
}

void NoqaMap::add_comment(std::string_view text, uint64_t start, uint64_t end,
                          std::span<const uint64_t> line_starts) {
  ensure(start <= end && end <= text.size(), "comment range inside the text");
  const std::string_view comment = text.substr(start, end - start);
  uint64_t steps = comment.size();
  // The guard's destructor adds the counted steps to the map's counter on every return, the early
  // ones included.
  const struct AddSteps {
    WorkSteps& to;
    uint64_t& steps;
    ~AddSteps() { to += steps; }
  } add_steps{steps_, steps};
  if (!mentions_noqa(comment)) return;

  if (auto file = match_file_noqa(comment)) {
    auto it = entries_.find(FILE_NOQA_KEY);
    // A blanket file directive replaces any entry. A code list creates the entry or joins an
    // existing list, and is dropped when the entry is already blanket.
    if (!file->codes) {
      entries_.insert_or_assign(FILE_NOQA_KEY, NoqaEntry::blanket());
    } else if (it == entries_.end()) {
      entries_.emplace(FILE_NOQA_KEY, NoqaEntry::with_codes(split_noqa_codes(*file->codes)));
    } else if (it->second.kind == NoqaEntry::Kind::Codes) {
      it->second.add_codes(split_noqa_codes(*file->codes), &steps);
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
  uint64_t steps = 0;
  bool covered = false;
  // The line's entry is consulted only when the file-level entry is absent or does not cover the
  // code.
  if (const NoqaEntry* file = find(FILE_NOQA_KEY); file && file->covers(code, &steps)) {
    covered = true;
  } else if (const NoqaEntry* entry = find(line)) {
    covered = entry->covers(code, &steps);
  }
  steps_ += steps;
  return covered;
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
      // ASCII lower case is upper-cased by subtracting 32: 'e' (101) becomes 'E' (69).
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
