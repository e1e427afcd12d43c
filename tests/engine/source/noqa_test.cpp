/*
 * Tests noqa directives: line directives ("# noqa", optionally with codes) and file directives ("#
 * flake8: noqa" or "# ruff: noqa"). Comments go through SourceFile::build into a NoqaMap, which
 * stores line entries by line number and file entries under FILE_NOQA_KEY, and suppresses answers
 * whether a code is covered. Small oracles for white space, simple case folding and regex word
 * characters give the expected answer in sweeps over every scalar value. Random ASCII comments are
 * also checked against Python's re, and the work of reading and lookup is held to linear growth.
 */
#include "engine/source/noqa.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>

#include "engine/source/noqa_patterns.hpp"
#include "engine/source/source_file.hpp"
#include "engine/source/unicode_classes.hpp"
#include "test_support.hpp"
#include "../../work_growth.hpp"

namespace qm {
namespace {

using Codes = std::vector<std::string>;
using test::utf8;

// The White_Space property, as Unicode lists it.
bool white_space_oracle(char32_t c) {
  // U+001C to U+001F are left out, though Python's \s matches them in str patterns; the matchers
  // must follow this list.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Simple case folding into ASCII (CaseFolding.txt, statuses C and S).
char32_t fold_oracle(char32_t c) {
  // Only A to Z, U+017F and U+212A fold to ASCII letters; every other value, including non-ASCII
  // letters such as U+00E9, maps to itself.
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c == 0x17F) return 's';
  if (c == 0x212A) return 'k';
  return c;
}

// The word characters of Unicode regular expressions, derived by Python 3.12
// (Unicode 15.0.0) from general categories, with Other_Alphabetic and
// Join_Control from the UCD: Alphabetic is L*, Nl and Other_Alphabetic.
const std::vector<bool>& word_oracle() {
  // Built once per test process from a Python run; the table holds one entry per code point up to
  // 0x10FFFF.
  static const std::vector<bool> table = [] {
    // The script requires the expected Unicode version and reads PropList.txt for the two extra
    // properties. It prints one '0' or '1' per code point, in code point order.
    const std::string out = test::run_python("word_oracle", R"py(
import sys, unicodedata
assert unicodedata.unidata_version == "15.0.0"
extra = set()
for raw in open("/usr/share/unicode/PropList.txt", encoding="utf-8"):
    line = raw.split("#")[0].strip()
    if not line: continue
    cps, prop = (p.strip() for p in line.split(";"))
    if prop in ("Other_Alphabetic", "Join_Control"):
        lo, _, hi = cps.partition("..")
        extra.update(range(int(lo, 16), int(hi or lo, 16) + 1))
cats = {"Lu", "Ll", "Lt", "Lm", "Lo", "Nl", "Mn", "Mc", "Me", "Nd", "Pc"}
print("".join("1" if unicodedata.category(chr(c)) in cats or c in extra else "0" for c in range(0x110000)))
)py", "");
    std::vector<bool> t(0x110000);
    // Both bounds guard the copy: if the output is short, the remaining entries stay false rather
    // than being read past its end.
    for (std::size_t c = 0; c < t.size() && c < out.size(); ++c) t[c] = out[c] == '1';
    return t;
  }();
  return table;
}

// A NoqaMap built from comments that each fill one line.
NoqaMap map_of(std::initializer_list<std::string_view> comments) {
  // Each comment fills its own line, so comment k sits on line k. For example, {"# a", "# b"}
  // gives the text "# a\n# b\n" and the ranges (0,3) and (4,7), with the newline left out of each
  // range.
  std::string text;
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  for (auto c : comments) {
    ranges.emplace_back(text.size(), text.size() + c.size());
    text += c;
    text += '\n';
  }
  return SourceFile::build(text, ranges).noqa;
}

std::optional<NoqaEntry> entry(const NoqaMap& map, uint64_t line) {
  const NoqaEntry* e = map.find(line);
  // The entry is copied into an optional so cases can compare against std::nullopt when the line
  // has no directive.
  return e ? std::optional(*e) : std::nullopt;
}

// The comment of each line of a text whose lines are "# ..." or "code  # ...".
std::vector<std::pair<uint64_t, uint64_t>> comment_lines(std::string_view text) {
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  for (std::size_t start = 0; start < text.size();) {
    // The last line may lack a newline; find then returns npos, and min clamps it to the text
    // size.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::size_t hash = text.find('#', start);
    // The search for '#' can run past the line end into a later line, so only a hash before this
    // line's end counts.
    if (hash < end) ranges.emplace_back(hash, end);
    start = end + 1;
  }
  return ranges;
}

// BLANKET suppresses every code; codes() builds an entry that covers only the listed codes.
const NoqaEntry BLANKET = NoqaEntry::blanket();
NoqaEntry codes(Codes c) { return NoqaEntry::with_codes(std::move(c)); }

TEST(Noqa, PatternTextsAreTheDocumentedOnes) {
  // Pins the lengths of the two pattern texts and the whole split pattern, so any change to them
  // shows up here.
  EXPECT_EQ(NOQA_PATTERN.size(), 67u);
  EXPECT_EQ(FILE_NOQA_PATTERN.size(), 92u);
  EXPECT_EQ(CODES_SPLIT_PATTERN, "[\\s,]+");
}

TEST(Noqa, LineDirectives) {
  struct Case {
    std::string_view comment;
    std::optional<NoqaEntry> want;
  };
  // Cases the table pins: codes are uppercased. A space before the colon, an empty list or a
  // leading comma gives a blanket entry. Words after the codes join the list, and a colon ends it.
  // Line directives need no word boundary ("noqanything"). The first match in a comment decides.
  const Case cases[] = {
      {"# noqa", BLANKET},
      {"# NoQA", BLANKET},
      {"#noqa", BLANKET},
      {"#\t\xE3\x80\x80noqa", BLANKET},  // U+3000 is white space
      {"#\xE1\xA0\x8Enoqa", std::nullopt},  // U+180E is not
      {"# noqa: E501,W291", codes({"E501", "W291"})},
      {"# noqa:e501 w291", codes({"E501", "W291"})},
      {"# noqa:E501,,W291 ,\tX1", codes({"E501", "W291", "X1"})},
      {"# noqa: E501, ", codes({"E501"})},
      {"# noqa : E501", BLANKET},
      {"# noqa:", BLANKET},
      {"# noqa: ,E501", BLANKET},
      {"# noqa:\xE1\xA0\x8E" "E501", BLANKET},
      {"# noqa:\xE2\x80\xA8" "E501", codes({"E501"})},  // U+2028
      {"# noqa: E501 because of the URL", codes({"E501", "BECAUSE", "OF", "THE", "URL"})},
      {"# noqa: E501:W291", codes({"E501"})},
      {"# noqa: E501\xC3\xA9 x", codes({"E501"})},
      {"# noqa: e\xC5\xBF" "1", codes({"ES1"})},                    // U+017F folds to s
      {"# noqa: \xE2\x84\xAA" "1", codes({"\xE2\x84\xAA" "1"})},    // U+212A stays itself
      {"# noqanything", BLANKET},
      {"# noqa123", BLANKET},
      {"# type: ignore  # noqa: F401", codes({"F401"})},
      {"# noqa # noqa: E501", BLANKET},  // the first match decides
      {"# ## noqa:X", codes({"X"})},
      {"# no qa", std::nullopt},
      {"# see flake8: noqa", std::nullopt},  // neither directive
      {"# flake8: noqa123", std::nullopt},
      {"#", std::nullopt},
      {"# nOqA", BLANKET},
      {"# n\xC3\xB6qa", std::nullopt},
  };
  for (const auto& c : cases) {
    const NoqaMap map = map_of({"# first line", c.comment});
    EXPECT_EQ(entry(map, 2), c.want) << testing::PrintToString(c.comment);
    EXPECT_EQ(entry(map, FILE_NOQA_KEY), std::nullopt) << testing::PrintToString(c.comment);
    EXPECT_EQ(entry(map, 1), std::nullopt);
  }
}

TEST(Noqa, FileDirectives) {
  struct Case {
    std::initializer_list<std::string_view> comments;
    std::optional<NoqaEntry> want;
  };
  // File directives must start the comment: a leading space or a second '#' defeats them. Several
  // file directives merge their code lists, dropping codes already present, and a blanket one wins
  // in either order.
  const Case cases[] = {
      {{"# flake8: noqa"}, BLANKET},
      {{"#RUFF:NOQA"}, BLANKET},
      {{"#  flake8 \t:  noqa"}, BLANKET},
      {{"# fla\xE2\x84\xAA" "e8: noqa"}, BLANKET},  // KELVIN SIGN folds to k
      {{"# ruff: noqa: E501"}, codes({"E501"})},
      {{"# ruff: noqa: E501", "# flake8: NOQA: e501, w291"}, codes({"E501", "W291"})},
      {{"# ruff: noqa: E501", "# flake8: noqa"}, BLANKET},
      {{"# flake8: noqa", "# ruff: noqa: E501"}, BLANKET},
      {{"# ruff: noqa: E501 E501 W2"}, codes({"E501", "E501", "W2"})},  // repeats stay within one list
      // Long lists (kept as sets too) merge in the same order.
      {{"# ruff: noqa: A1 A2 A3 A4 A5 A6 A7 A8 A9 A10", "# flake8: noqa: A3 B1 A10 B2 B1"},
       codes({"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10", "B1", "B2"})},
      {{"# ruff: noqa: A1 A2 A3 A4 A5 A6 A7", "# flake8: noqa: A7 B1 B2 B3 A1 B3"},
       codes({"A1", "A2", "A3", "A4", "A5", "A6", "A7", "B1", "B2", "B3"})},
      {{"# flake8: noqa:"}, BLANKET},
      {{"# flake8: noqa: ,E1"}, BLANKET},
      {{"# flake8: noqa# x"}, BLANKET},
      {{"# flake8: noqa123"}, std::nullopt},
      {{"# flake8: noqa_"}, std::nullopt},
      {{"# flake8: noqa\xCC\x81"}, std::nullopt},  // U+0301, a mark: no word boundary
      {{"# flake8: noqa\xE2\x80\x8D"}, std::nullopt},  // U+200D, Join_Control
      {{"# flake8: noqa\xE2\x80\xBF"}, std::nullopt},  // U+203F, connector punctuation
      {{"# flake8: noqa\xC2\xB2"}, BLANKET},  // U+00B2 is a digit to Python, not to "\b"
      {{"# flake8: noqa\xC2\xB7"}, BLANKET},
      {{"# flake8 noqa"}, std::nullopt},
      {{"# flake9: noqa"}, std::nullopt},
      {{" # flake8: noqa"}, std::nullopt},
      {{"## flake8: noqa"}, std::nullopt},
  };
  for (const auto& c : cases) {
    const NoqaMap map = map_of(c.comments);
    EXPECT_EQ(entry(map, FILE_NOQA_KEY), c.want) << testing::PrintToString(*c.comments.begin());
    // A file directive must never create an entry for the line it sits on.
    for (uint64_t line = 1; line <= c.comments.size(); ++line) EXPECT_EQ(entry(map, line), std::nullopt);
  }
}

TEST(Noqa, LaterCommentOnTheSameLineReplacesTheEntry) {
  const std::string_view text = "# noqa: E1 # noqa";
  NoqaMap map;
  const uint64_t starts[] = {0};
  map.add_comment(text, 0, 10, starts);
  EXPECT_EQ(entry(map, 1), codes({"E1"}));
  // The second comment on the same line replaces the first entry instead of merging with it.
  map.add_comment(text, 11, 17, starts);
  EXPECT_EQ(entry(map, 1), BLANKET);
}

TEST(Noqa, Suppresses) {
  const NoqaMap lines = map_of({"# x", "# y", "# noqa: E5", "# noqa"});
  const NoqaMap file = map_of({"# ruff: noqa: QX2", "# noqa: E"});
  const NoqaMap blanket = map_of({"# flake8: noqa"});
  const NoqaMap none = map_of({"# nothing here"});
  const NoqaMap long_list = map_of({"# flake8: noqa: A1 B22 C333 D4444 E5 F6 G7 H8 I9", "# noqa: X1 X2 X3 X4 X5 X6 X7 X8 X9 Q"});
  struct Case {
    const NoqaMap* map;
    uint64_t line;
    std::string_view code;
    bool want;
  };
  const Case cases[] = {
      {&lines, 3, "E501", true},  {&lines, 3, "W291", false}, {&lines, 3, "E5", true},
      {&lines, 3, "E", false},    {&lines, 4, "E501", true},  {&lines, 5, "E501", false},
      {&lines, 2, "E501", false}, {&lines, 0, "E501", false}, {&lines, 3, "e501", false},
      {&file, 7, "QX201", true},  {&file, 7, "QX207", true},  {&file, 7, "QX101", false},
      {&file, 2, "E501", true},   {&file, 2, "QX101", false}, {&blanket, 9, "F401", true},
      {&none, 1, "E501", false},
      {&long_list, 1, "C3331", true}, {&long_list, 1, "C33", false},  {&long_list, 1, "I9", true},
      {&long_list, 1, "A", false},    {&long_list, 2, "QX101", true}, {&long_list, 2, "X10", true},
      {&long_list, 2, "X", false},    {&long_list, 3, "QX101", false}, {&long_list, 3, "B22", true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.map->suppresses(c.line, c.code), c.want) << c.line << " " << c.code;
}

// Lists long enough to be kept as sets answer as a scan of the list does, on
// random codes and prefixes.
TEST(Noqa, LongListsCoverAsTheirCodesDo) {
  // The fixed seed makes the rounds reproducible. The seven-letter alphabet and short codes make
  // prefixes collide often.
  std::mt19937 rng(7);
  const auto code = [&] {
    std::string c(1 + rng() % 4, 'A');
    for (char& ch : c) ch = "ABE0123"[rng() % 7];
    return c;
  };
  for (int round = 0; round < 300; ++round) {
    // Lists of 1 to 20 codes reach both short and long lists; repeats within a list are allowed.
    Codes list(1 + rng() % 20);
    for (std::string& c : list) c = code();
    const NoqaEntry entry = NoqaEntry::with_codes(list);
    for (int probe = 0; probe < 50; ++probe) {
      // Two codes joined make a probe that is often longer than a listed code, so prefix cover is
      // exercised in both directions.
      const std::string c = code() + code();
      // The expected answer is a plain scan: some listed code is a prefix of the probe.
      const bool want = std::ranges::any_of(list, [&](const std::string& p) { return c.starts_with(p); });
      ASSERT_EQ(entry.covers(c), want) << c << " in a list of " << list.size();
    }
  }
}

TEST(Noqa, SplitCodes) {
  // Splitting uppercases ASCII letters, treats commas and white space (U+0085 included) as
  // separators and drops empty pieces. U+017F becomes S, while U+212A is kept as itself.
  EXPECT_EQ(split_noqa_codes("e501,w291"), (Codes{"E501", "W291"}));
  EXPECT_EQ(split_noqa_codes(" ,a\t\xC2\x85" "b,,"), (Codes{"A", "B"}));
  EXPECT_EQ(split_noqa_codes(""), Codes{});
  EXPECT_EQ(split_noqa_codes("\xC5\xBF\xE2\x84\xAA"), (Codes{"S\xE2\x84\xAA"}));
}

// The work of reading directives and answering for findings grows linearly:
// many file directives each adding a code, one file directive with many codes
// and as many findings, one line directive with many codes and as many
// findings on its line.
TEST(Noqa, LinearInDirectivesCodesAndFindings) {
  // N file directives, each adding one distinct code, measured while building the source file.
  const auto file_directives = [](std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += "# flake8: noqa: X" + std::to_string(i) + "\n";
    return test::work_of([&] { SourceFile::build(text, comment_lines(text)); });
  };
  // One directive with n codes, then n lookups of Y codes that none of the X codes covers.
  const auto codes_and_findings = [](std::size_t n, std::string_view directive, uint64_t finding_line) {
    std::string text(directive);
    for (std::size_t i = 0; i < n; ++i) text += " X" + std::to_string(i);
    text += "\n";
    return test::work_of([&] {
      const SourceFile file = SourceFile::build(text, comment_lines(text));
      for (std::size_t i = 0; i < n; ++i) {
        EXPECT_FALSE(file.noqa.suppresses(finding_line, "Y" + std::to_string(i)));
      }
    });
  };
  constexpr std::size_t N = 10000;
  // Work at N/4 and at N is compared on the "noqa steps" counter; an empty answer means the growth
  // was accepted.
  EXPECT_EQ(test::work_growth_problems(file_directives(N / 4), file_directives(N), {"noqa steps"}), "")
      << "file directives";
  EXPECT_EQ(test::work_growth_problems(codes_and_findings(N / 4, "# flake8: noqa:", 1),
                                       codes_and_findings(N, "# flake8: noqa:", 1), {"noqa steps"}),
            "")
      << "file codes";
  EXPECT_EQ(test::work_growth_problems(codes_and_findings(N / 4, "x = 1  # noqa:", 1),
                                       codes_and_findings(N, "x = 1  # noqa:", 1), {"noqa steps"}),
            "")
      << "line codes";
}

// Sweeps over every code point at the places where the pattern semantics decide.

TEST(NoqaSweep, BetweenHashAndNoqaOnlyWhiteSpace) {
  test::for_each_scalar([](char32_t c) {
    // Every scalar value is put between '#' and "noqa". A match is expected for white space, and
    // for '#', where the match starts at the second hash, at index 1.
    const auto m = match_noqa("#" + utf8(c) + "noqa");
    const bool want = white_space_oracle(c) || c == '#';
    ASSERT_EQ(m.has_value(), want) << std::hex << uint32_t(c);
    if (m) {
      EXPECT_FALSE(m->codes);
      EXPECT_EQ(m->start, c == '#' ? 1u : 0u);
    }
    // File directives accept only white space at each of the three places around the name and the
    // colon.
    ASSERT_EQ(match_file_noqa("#" + utf8(c) + "ruff:noqa").has_value(), white_space_oracle(c));
    ASSERT_EQ(match_file_noqa("#flake8" + utf8(c) + ":noqa").has_value(), white_space_oracle(c));
    ASSERT_EQ(match_file_noqa("#flake8:" + utf8(c) + "noqa").has_value(), white_space_oracle(c));
  });
}

TEST(NoqaSweep, AfterNoqaAWordBoundaryOnlyInFileDirectives) {
  const auto& word = word_oracle();
  // Checks that the table was filled at all before it is trusted for every code point.
  ASSERT_TRUE(word['a'] && word['_'] && !word[' ']);
  test::for_each_scalar([&](char32_t c) {
    // After "noqa", a file directive fails on any word character, and is_regex_word_char must
    // agree with the table on every scalar value.
    ASSERT_EQ(match_file_noqa("# flake8: noqa" + utf8(c)).has_value(), !word[c]) << std::hex << uint32_t(c);
    ASSERT_EQ(is_regex_word_char(c), bool(word[c])) << std::hex << uint32_t(c);
    // Line directives have no boundary after "noqa", so each trailing character still gives a
    // blanket match.
    const auto line = match_noqa("# noqa" + utf8(c));
    ASSERT_TRUE(line && !line->codes) << std::hex << uint32_t(c);
  });
}

bool code_char_oracle(char32_t c) {
  const char32_t f = fold_oracle(c);
  // Letters count after folding, so U+017F and U+212A qualify, while digits must be ASCII digits
  // themselves.
  return (f >= 'a' && f <= 'z') || (c >= '0' && c <= '9');
}

TEST(NoqaSweep, InsideAndBetweenCodes) {
  test::for_each_scalar([](char32_t c) {
    const std::string ch = utf8(c);
    const bool is_code = code_char_oracle(c);
    const bool is_sep = white_space_oracle(c) || c == ',';
    // Inside a code list.
    {
      // "E", the probed character, then "1" form a list: a code character joins one code, a
      // separator splits it into E and 1, and any other character ends the list after E.
      const NoqaMap map = map_of({"# noqa: E" + ch + "1"});
      const NoqaEntry* e = map.find(1);
      ASSERT_TRUE(e && e->kind == NoqaEntry::Kind::Codes) << std::hex << uint32_t(c);
      // The expected spelling uppercases ASCII letters and U+017F; for example, 'e' gives "E", and
      // U+212A keeps its own bytes.
      const std::string upper = c == 0x17F ? "S" : c >= 'a' && c <= 'z' ? std::string(1, char(c - 32)) : ch;
      const Codes want = is_code ? Codes{"E" + upper + "1"} : is_sep ? Codes{"E", "1"} : Codes{"E"};
      ASSERT_EQ(e->codes, want) << std::hex << uint32_t(c);
    }
    // Directly after the colon.
    {
      // Right after the colon, a code character starts the list (unfolded in the match), white
      // space is skipped, and anything else leaves no codes.
      const auto m = match_noqa("# noqa:" + ch + "E1");
      ASSERT_TRUE(m);
      if (is_code) {
        ASSERT_EQ(m->codes, ch + "E1") << std::hex << uint32_t(c);
      } else if (white_space_oracle(c)) {
        ASSERT_EQ(m->codes, "E1") << std::hex << uint32_t(c);
      } else {
        ASSERT_EQ(m->codes, std::nullopt) << std::hex << uint32_t(c);
      }
    }
    // The first character of the list, in a file directive.
    {
      // After "noqa: ", a file directive gets a code list only when the first character is a code
      // character.
      const auto m = match_file_noqa("#ruff:noqa: " + ch);
      ASSERT_TRUE(m);
      ASSERT_EQ(m->codes.has_value(), is_code) << std::hex << uint32_t(c);
    }
  });
}

TEST(NoqaSweep, LettersMatchUnderSimpleCaseFolding) {
  const std::string_view texts[] = {"# noqa", "#flake8:noqa", "#ruff:noqa"};
  test::for_each_scalar([&](char32_t c) {
    const std::string ch = utf8(c);
    for (std::string_view text : texts) {
      // "# noqa" is the only text with a space at index 1, which selects the line matcher.
      const bool file = text[1] != ' ';
      for (std::size_t i = 0; i < text.size(); ++i) {
        const char letter = text[i];
        if (!(letter >= 'a' && letter <= 'z')) continue;
        // Each lowercase letter of the directive is replaced in turn; for example, U+212A in place
        // of the k of "flake8" should still match.
        const std::string probe = std::string(text.substr(0, i)) + ch + std::string(text.substr(i + 1));
        const bool want = fold_oracle(c) == char32_t(letter);
        const bool got = file ? match_file_noqa(probe).has_value() : match_noqa(probe).has_value();
        ASSERT_EQ(got, want) << probe << " " << std::hex << uint32_t(c);
      }
    }
  });
}

// The line and file patterns on random ASCII comments, against Python's re with
// the same pattern texts (which agree with the Unicode semantics on ASCII
// without U+001C to U+001F).
TEST(Noqa, MatchersAgreeWithPythonOnAscii) {
  constexpr std::string_view ALPHABET[] = {"#", " ", "\t", "\v", ":", ",", "noqa", "NoQa", "no", "qa", "flake8",
                                           "RUFF", "ruff", "E501", "w2", "x", "_", "9", ";", "\f"};
  std::mt19937 rng(99);
  std::vector<std::string> comments;
  for (int i = 0; i < 30000; ++i) {
    // About half the comments lack a leading '#', so a match must come from a later hash or not at
    // all.
    std::string s = rng() % 2 ? "#" : "";
    if (rng() % 3 == 0) {  // the shape of a file directive, with random blanks and tail
      constexpr std::string_view BLANKS[] = {"", " ", "\t ", ","};
      constexpr std::string_view NAMES[] = {"flake8", "Ruff", "ruf", "noqa"};
      constexpr std::string_view NOQAS[] = {"noqa", "NOQA", "noq", "noqa_", "noqa9"};
      auto pick = [&](const auto& options) { return std::string(options[rng() % std::size(options)]); };
      // About a third take the shape of a file directive, with random blanks and near-miss names
      // and noqa spellings.
      s = "#" + pick(BLANKS) + pick(NAMES) + pick(BLANKS) + ":" + pick(BLANKS) + pick(NOQAS);
    }
    const int n = std::uniform_int_distribution<int>(0, 10)(rng);
    for (int k = 0; k < n; ++k) s += ALPHABET[rng() % std::size(ALPHABET)];
    comments.push_back(s);
  }
  std::string input;
  // Hex encoding lets control characters such as \v and \f cross the line-based exchange with
  // Python unchanged.
  for (const auto& c : comments) input += test::hex(c) + '\n';
  const std::string out = test::run_python("noqa_ascii", R"py(
import re, sys
LINE = re.compile(r"(?i)#\s*noqa(?::\s*(?P<codes>[A-Za-z0-9]+(?:[\s,]+[A-Za-z0-9]+)*))?")
FILE = re.compile(r"(?i)^#\s*(?:flake8|ruff)\s*:\s*noqa\b(?::\s*(?P<codes>[A-Za-z0-9]+(?:[\s,]+[A-Za-z0-9]+)*))?")
def show(m):
    if m is None: return "-"
    return "%d %d %s" % (m.start(), m.end(), "-" if m.group("codes") is None else m.group("codes").encode().hex())
for line in open(sys.argv[1]).read().split("\n")[:-1]:
    text = bytes.fromhex(line).decode()
    print(show(LINE.search(text)) + "|" + show(FILE.search(text)))
)py", input);
  // Mirrors the Python show() format: start, end and the hex of the codes, or "-" where there is
  // no match or no codes.
  auto show = [](const std::optional<NoqaMatch>& m) {
    if (!m) return std::string("-");
    return std::to_string(m->start) + " " + std::to_string(m->end) + " " + (m->codes ? test::hex(*m->codes) : "-");
  };
  std::istringstream expected(out);
  int line_matches = 0, file_matches = 0;
  for (const auto& c : comments) {
    std::string want;
    std::getline(expected, want);
    const auto line = match_noqa(c);
    const auto file = match_file_noqa(c);
    ASSERT_EQ(show(line) + "|" + show(file), want) << testing::PrintToString(c);
    line_matches += line.has_value();
    file_matches += file.has_value();
  }
  // The lower bounds make sure the random sample produced matches of both kinds and did not pass
  // only on misses.
  EXPECT_GT(line_matches, 1000);
  EXPECT_GT(file_matches, 100);
}

}  // namespace
}  // namespace qm
