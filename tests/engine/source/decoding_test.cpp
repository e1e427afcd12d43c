/*
 * Checks source decoding. decode_source drops one leading UTF-8 byte order mark and reads coding
 * declarations from the first two lines. It rejects any declared encoding that is not a UTF-8
 * spelling, rejects invalid UTF-8, and returns a view into the caller's bytes. Table tests fix the
 * exact cases. Two randomized tests compare match_coding_line and is_valid_utf8 with Python's re
 * module and UTF-8 decoder over 20000 inputs each, and fixed seeds make any failure repeat on
 * every run.
 */
#include "engine/source/decoding.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "support/utf8.hpp"
#include "test_support.hpp"

namespace qm {
namespace {

using namespace std::string_view_literals;

// Checking the length as well as the text catches a change in the escapes. The Python comparison
// below compiles the same pattern.
TEST(Decoding, PatternTextIsTheDocumentedOne) {
  EXPECT_EQ(CODING_PATTERN.size(), 45u);
  EXPECT_EQ(CODING_PATTERN, "(?-u)^[ \\t\\x0c]*#.*?coding[:=][ \\t]*([-\\w.]+)");
}

// Each case pairs raw bytes with the expected decoded text; an empty optional means decode_source
// must refuse the input.
struct DecodeCase {
  std::string_view raw;
  std::optional<std::string_view> text;  // nothing: undecodable
};

TEST(Decoding, ByteOrderMarksCodingLinesAndValidation) {
  constexpr std::string_view BOM = "\xEF\xBB\xBF";
  const std::string bom2 = std::string(BOM) + std::string(BOM);
  const std::string bom3 = bom2 + std::string(BOM);
  const std::string cases_bom2x = bom2 + "x";
  const std::string bom_coding = std::string(BOM) + "# coding: latin-1\n";
  const std::string bom_line2 = "x\n" + std::string(BOM) + "y";
  const std::string space_bom = " " + std::string(BOM);
  const DecodeCase cases[] = {
      {"", ""},
      {BOM, ""},
      {cases_bom2x, std::string_view(cases_bom2x).substr(3)},  // a second mark stays in the text
      {bom3, std::string_view(bom3).substr(3)},
      {space_bom, space_bom},
      {bom_line2, bom_line2},
      {bom_coding, std::nullopt},  // the declaration is read after the mark
      {"# -*- coding: latin-1 -*-\nx = 1\n", std::nullopt},
      {"#coding:UTF-8\n", "#coding:UTF-8\n"},
      {"# vim: set fileencoding=utf-8 :\n", "# vim: set fileencoding=utf-8 :\n"},
      {"# coding: ascii\n", std::nullopt},
      {"# coding: utf_8_sig\n", std::nullopt},
      {"# coding=utf-8-SIG\n", "# coding=utf-8-SIG\n"},
      {"# coding: utf8\n", "# coding: utf8\n"},
      {"# coding: UTF_8\n", "# coding: UTF_8\n"},
      {"# coding: utf8-sig", "# coding: utf8-sig"},
      {"# coding: utf-8-sigx\n", std::nullopt},
      {"# Coding: latin-1\n", "# Coding: latin-1\n"},
      {"# CODING: latin-1\n", "# CODING: latin-1\n"},
      {"x = 1\n# coding: latin-1\n", std::nullopt},
      {"\n# coding: latin-1\n", std::nullopt},
      {"x = 1\n\n# coding: latin-1\n", "x = 1\n\n# coding: latin-1\n"},
      {"# coding: utf-8\n# coding: cp1252\n", std::nullopt},
      {"# coding: cp1252\n# coding: utf-8\n", std::nullopt},
      {"# coding: utf-8\n# coding: utf8\n", "# coding: utf-8\n# coding: utf8\n"},
      {"x\r# coding: latin-1\n", std::nullopt},
      {"x\r\n# coding: latin-1\n", std::nullopt},
      {"x\r\r# coding: latin-1\n", "x\r\r# coding: latin-1\n"},  // CR CR: line 2 is empty
      {"x\n\r# coding: latin-1\n", "x\n\r# coding: latin-1\n"},
      {" \t\f# coding: latin-1\n", std::nullopt},
      {"\v# coding: latin-1\n", "\v# coding: latin-1\n"},
      {"x # coding: latin-1\n", "x # coding: latin-1\n"},
      {"\xC2\xA0# coding: latin-1\n", "\xC2\xA0# coding: latin-1\n"},  // NBSP before "#"
      {"# coding: latin-1", std::nullopt},                                // no terminator
      {"# coding:\n", "# coding:\n"},
      {"# coding: \xC3\xA9\n", "# coding: \xC3\xA9\n"},  // no name byte follows
      {"# coding: ; coding=latin-1\n", std::nullopt},     // the first name that follows wins
      {"# coding: utf-8 coding: latin-1\n", "# coding: utf-8 coding: latin-1\n"},
      {"# coding:  \tlatin-1\n", std::nullopt},
      {"# coding: \vlatin-1\n", "# coding: \vlatin-1\n"},  // only space and tab may precede the name
      {"# xcodingx: latin-1\n# coding=latin-1\n", std::nullopt},
      {"# encoding: latin-1\n", std::nullopt},
      {"#!/usr/bin/python\n# -*- coding: utf-8 -*-\n", "#!/usr/bin/python\n# -*- coding: utf-8 -*-\n"},
      {"x\xFF", std::nullopt},
      {"# coding: utf-8\n\xFF", std::nullopt},
      {"x = '\xE2\x82'", std::nullopt},       // truncated at the end
      {"\xC0\x80", std::nullopt},             // overlong NUL
      {"\xED\xA0\x80", std::nullopt},         // surrogate
      {"\xF4\x90\x80\x80", std::nullopt},     // above U+10FFFF
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"a\0b"sv, "a\0b"sv},  // NUL is valid UTF-8; the callers test for it
  };
  for (const auto& c : cases) {
    const auto got = decode_source(c.raw);
    EXPECT_EQ(got, c.text) << testing::PrintToString(c.raw);
    // The result must lie inside the input range, so the caller's buffer must outlive the returned
    // view.
    if (got) {  // always a view into the input
      EXPECT_GE(got->data(), c.raw.data());
      EXPECT_LE(got->data() + got->size(), c.raw.data() + c.raw.size());
    }
  }
}

// The matcher returns the name after 'coding' plus ':' or '='. The lazy '.*?' backtracks, so a
// later 'coding' is tried when an earlier one has no name: '# coding: : x coding= y' gives 'y'.
// '.' stops at LF. A name ends at the first byte that is not an ASCII letter, digit, '-', '_' or
// '.'.
TEST(Decoding, CodingLineMatcher) {
  struct Case {
    std::string_view line;
    std::optional<std::string_view> name;
  };
  const Case cases[] = {
      {"#coding:x", "x"},
      {"# coding: utf-8 -*-", "utf-8"},
      {"# -*- coding: latin-1 -*-", "latin-1"},
      {"# vim: set fileencoding=utf.8_x- :", "utf.8_x-"},
      {"#codingcoding=abc", "abc"},
      {"# coding:: abc", std::nullopt},
      {"# coding: : x coding= y", "y"},
      {"coding: x", std::nullopt},
      {"\f\f #coding=\t\tq", "q"},
      {"# coding=\xFFq", std::nullopt},
      {"# coding=q\xFF", "q"},
      {"# c\noding=q", std::nullopt},
      {"# coding=q\nr", "q"},
  };
  for (const auto& c : cases) EXPECT_EQ(match_coding_line(c.line), c.name) << testing::PrintToString(c.line);
}

// Random lines over the bytes that matter to the pattern, against Python's
// byte patterns (ASCII "\w"; "." is any byte but LF).
TEST(Decoding, CodingLineMatcherAgreesWithPython) {
  // Tokens rather than single bytes, so 'coding' and the near miss 'cod' come up often enough to
  // reach the pattern's branches. They are mixed with non-ASCII bytes, vertical tab, CR and LF.
  constexpr std::string_view ALPHABET[] = {" ", "\t", "\f", "#", "coding", "cod", ":", "=", "-", ".", "_",
                                           "u", "8", "Z", "\xC3\xA9", "\xFF", "\v", "*", "\r", "\n"};
  std::mt19937 rng(12345);
  std::vector<std::string> lines;
  for (int i = 0; i < 20000; ++i) {
    std::string line;
    // Each line has zero to twelve tokens, so empty lines are compared too.
    const int n = std::uniform_int_distribution<int>(0, 12)(rng);
    for (int k = 0; k < n; ++k) line += ALPHABET[rng() % std::size(ALPHABET)];
    lines.push_back(line);
  }
  std::string input;
  // Lines go to Python as hex, one per line, so LF, CR and invalid bytes inside a line cannot
  // break the framing. The script drops the empty piece after the final newline.
  for (const auto& l : lines) input += test::hex(l) + '\n';
  const std::string out = test::run_python("coding_lines", R"py(
import re, sys
pat = re.compile(rb"^[ \t\x0c]*#.*?coding[:=][ \t]*([-\w.]+)")
for line in open(sys.argv[1]).read().split("\n")[:-1]:
    m = pat.search(bytes.fromhex(line))
    print("-" if m is None else m.group(1).hex())
)py", input);
  std::istringstream expected(out);
  for (const auto& l : lines) {
    std::string want;
    std::getline(expected, want);
    const auto got = match_coding_line(l);
    // ASSERT ends the test at the first disagreement instead of reporting every later line.
    ASSERT_EQ(got ? test::hex(*got) : "-", want) << testing::PrintToString(l);
  }
}

// Strict UTF-8 validation against Python's decoder, over random byte strings
// made of valid sequences, their pieces and stray bytes.
TEST(Decoding, Utf8ValidationAgreesWithPython) {
  std::mt19937 rng(777);
  auto byte = [&](int lo, int hi) { return static_cast<char>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
  std::vector<std::string> samples;
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    const int parts = std::uniform_int_distribution<int>(0, 6)(rng);
    for (int k = 0; k < parts; ++k) {
      // Case 2 includes the overlong leads C0 and C1. Case 3 reaches surrogate and overlong
      // three-byte forms, and case 4 reaches leads above F4. Case 5 adds stray bytes. The default
      // appends the encoding of a random code point from U+0080 up.
      switch (rng() % 8) {
        case 0: s += "abcdefghij"; break;                           // the eight-byte ASCII path
        case 1: s += byte(0, 0x7F); break;
        case 2: s += byte(0xC0, 0xDF); s += byte(0x80, 0xBF); break;
        case 3: s += byte(0xE0, 0xEF); s += byte(0x80, 0xBF); s += byte(0x80, 0xBF); break;
        case 4: s += byte(0xF0, 0xF7); s += byte(0x80, 0xBF); s += byte(0x80, 0xBF); s += byte(0x80, 0xBF); break;
        case 5: s += byte(0x80, 0xFF); break;
        case 6: s += byte(0xE0, 0xF4); s += byte(0x80, 0xBF); break;  // truncated
        default: s += test::utf8(std::uniform_int_distribution<char32_t>(0x80, 0x10FFFF)(rng)); break;
      }
    }
    samples.push_back(s);
  }
  std::string input;
  for (const auto& s : samples) input += test::hex(s) + '\n';
  const std::string out = test::run_python("utf8_validation", R"py(
import sys
for line in open(sys.argv[1]).read().split("\n")[:-1]:
    try:
        bytes.fromhex(line).decode("utf-8")
        print(1)
    except UnicodeDecodeError:
        print(0)
)py", input);
  std::istringstream expected(out);
  int valid = 0;
  for (const auto& s : samples) {
    std::string want;
    std::getline(expected, want);
    ASSERT_EQ(is_valid_utf8(s) ? "1" : "0", want) << testing::PrintToString(s);
    // Counts Python's verdicts so the bounds below can check the mix of outcomes.
    valid += want == "1";
  }
  // With 20000 samples, these bounds require between 10% and 90% of them to be valid.
  EXPECT_GT(valid, 2000);  // both outcomes well represented
  EXPECT_LT(valid, 18000);
}

}  // namespace
}  // namespace qm
