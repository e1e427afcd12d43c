#pragma once
// Suppression comments: "# noqa" (optionally ": CODES") silences a line, and a
// comment that begins "# flake8: noqa" or "# ruff: noqa" (optionally with codes)
// silences the whole file. Only real comment tokens are read.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "support/work_counter.hpp"

namespace qm {

// The key of the file-level directive in a NoqaMap (lines count from 1).
inline constexpr uint64_t FILE_NOQA_KEY = 0;

struct NoqaEntry {
  enum class Kind : uint8_t { Blanket, Codes };
  Kind kind = Kind::Blanket;
  std::vector<std::string> codes;  // upper-cased code prefixes (Codes only)

  static NoqaEntry blanket() { return {}; }
  static NoqaEntry with_codes(std::vector<std::string> codes);

  // Blanket covers every code; a code list covers the codes that one of its
  // entries is a byte prefix of. `steps`, when given, counts the codes
  // compared or prefixes looked up.
  bool covers(std::string_view code, uint64_t* steps = nullptr) const;

  // Appends each code that the list does not hold yet, in order.
  void add_codes(std::vector<std::string> more, uint64_t* steps = nullptr);

  bool operator==(const NoqaEntry& other) const { return kind == other.kind && codes == other.codes; }

 private:
  // A list longer than this is also kept as a set, so that adding a code and
  // testing a code take time independent of the list's length.
  static constexpr std::size_t INDEXED_FROM = 8;
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  using CodeSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

  bool holds(std::string_view code, uint64_t* steps) const;
  void index_codes();

  std::optional<CodeSet> index_;  // the codes, once there are more than INDEXED_FROM
};

extern WorkCounter NOQA_STEPS;

class NoqaMap {
 public:
  // Reads the comment text[start, end) (beginning at its hash sign) as a
  // directive, if it is one. `line_starts` locates the comment's line.
  void add_comment(std::string_view text, uint64_t start, uint64_t end,
                   std::span<const uint64_t> line_starts);

  // True when the file-level entry or the entry of `line` covers `code`.
  bool suppresses(uint64_t line, std::string_view code) const;

  // The entry stored under a line (or FILE_NOQA_KEY), if any.
  const NoqaEntry* find(uint64_t line) const;

  bool empty() const { return entries_.empty(); }

 private:
  std::unordered_map<uint64_t, NoqaEntry> entries_;
  // Bytes of comments read, codes added, codes compared and prefixes looked
  // up while reading the comments and answering suppresses (a map, like the
  // SourceFile that holds it, answers on one thread at a time).
  mutable WorkSteps steps_{NOQA_STEPS};
};

// Splits a code list at every run of white space and commas, drops empty pieces
// and upper-cases the rest, keeping their order. The input is a code list as
// the suppression patterns capture it: ASCII letters and digits, U+017F and
// U+212A (upper-cased to "S" and kept as they are), white space and commas.
std::vector<std::string> split_noqa_codes(std::string_view codes);

}  // namespace qm
