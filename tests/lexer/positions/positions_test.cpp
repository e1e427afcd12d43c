// Syntax-error positions, and the identifier tables with their checks.

#include <gtest/gtest.h>

#include "lexer/identifiers.hpp"
#include "lexer/lexer.hpp"
#include "support/parse_error.hpp"

namespace qm {
namespace {

TEST(LocateSyntaxError, Cases) {
  struct Case {
    const char* source;
    std::uint32_t line, col, offset;
    std::uint32_t want;
  } cases[] = {
      {"x", 1, 0, 5, 5},                  // a ready offset is kept
      {"\xC3\xA9\xC3\xA9 )", 1, 5, 0, 4},  // «éé )»: three characters before ")"
      {"x = 1", 1, 0, 0, 1},
      {"a\nb\n", 7, 3, 0, 1},             // no such line
      {"a\nb\n", 3, 2, 0, 1},             // the empty remainder after the last break
      {"a\r\nbcd\r\n", 2, 2, 0, 3},
      {"a\nbcd\n", 2, 2, 0, 3},
      {"a\rb\rcd", 3, 1, 0, 2},           // lone "\r" breaks
      {"ab\n", 1, 9, 0, 4},               // clamped: the line with its break
      {"\xC3\xA9x\n", 1, 1, 0, 4},        // inside a character: the whole line
      {"x\n", 0, 0, 0, 1},                // line 0 is taken as line 1
  };
  for (const Case& c : cases) {
    ParseError e = ParseError::make(c.line, c.col, "m");
    if (c.offset != 0) e.offset = c.offset;
    SyntaxErrorReport r = locate_syntax_error(e, c.source);
    EXPECT_EQ(r.offset, c.want) << c.source << " line " << c.line << " col " << c.col;
    EXPECT_EQ(r.line, c.line);
    EXPECT_EQ(r.message, "m");
  }
  EXPECT_EQ(ParseError::make(2, 3, "x"), (ParseError{"x", 2, 3, std::nullopt, ErrorKind::Specific}));
  // A ready offset of 0 is reported as 0 (an error on the end of the text).
  EXPECT_EQ(locate_syntax_error(ParseError::at_offset(3, 0, "m"), "a\nb\nc\n").offset, 0u);
}

TEST(IdentifierTables, ShapeOfEveryTable) {
  const std::size_t counts[3][3] = {{664, 771, 712}, {665, 772, 713}, {682, 796, 737}};
  std::size_t bytes = 0;
  for (int tier = 0; tier < 3; ++tier) {
    const IdentifierTables& t = IDENTIFIER_TABLES[tier];
    const std::span<const CodePointRange> tables[3] = {t.start, t.cont, t.nonprintable};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(tables[k].size(), counts[tier][k]) << tier << "/" << k;
      bytes += tables[k].size_bytes();
      for (std::size_t i = 0; i < tables[k].size(); ++i) {
        EXPECT_LE(tables[k][i].first, tables[k][i].last);
        EXPECT_GE(tables[k][i].first, 0x80u);
        if (i > 0) {
          EXPECT_GT(tables[k][i].first, tables[k][i - 1].last + 1);  // sorted, not adjacent
        }
      }
    }
  }
  EXPECT_EQ(bytes, 52096u);
  const IdentifierTables& t0 = IDENTIFIER_TABLES[0];
  EXPECT_EQ(t0.start[3].first, 0xC0u);
  EXPECT_EQ(t0.start.back().first, 0x31350u);
  EXPECT_EQ(t0.cont.back().last, 0xE01EFu);
  EXPECT_EQ(t0.nonprintable.front().last, 0xA0u);
  EXPECT_EQ(t0.nonprintable.back().last, 0x10FFFFu);
}

TEST(IdentifierTables, CharactersByTier) {
  auto bad = [](std::string_view name, GrammarTier tier) {
    auto r = check_identifier_chars(name, identifier_tables(tier));
    return r ? std::optional<std::pair<std::uint32_t, std::uint32_t>>({r->index, r->code_point})
             : std::nullopt;
  };
  using P = std::pair<std::uint32_t, std::uint32_t>;
  EXPECT_EQ(bad("\xCC\x80" "a", GrammarTier::Py312), P(0, 0x300));  // a combining mark first
  EXPECT_EQ(bad("a\xCC\x80", GrammarTier::Py312), std::nullopt);
  EXPECT_EQ(bad("a\xE2\x82\xAC", GrammarTier::Py312), P(1, 0x20AC));
  EXPECT_EQ(bad("x\xE1\xB2\x89", GrammarTier::Py312), P(1, 0x1C89));  // new in Unicode 16.0
  EXPECT_EQ(bad("x\xE1\xB2\x89", GrammarTier::Py314), std::nullopt);
  EXPECT_EQ(bad("x\xE2\x80\x8D", GrammarTier::Py312), P(1, 0x200D));  // continue-only from 15.1
  EXPECT_EQ(bad("x\xE2\x80\x8D", GrammarTier::Py313), std::nullopt);
  EXPECT_EQ(bad("1a", GrammarTier::Py312), P(0, '1'));
  EXPECT_EQ(identifier_error_message(0xA0, GrammarTier::Py312), "invalid non-printable character U+00A0");
  EXPECT_EQ(identifier_error_message(0x20AC, GrammarTier::Py312), "invalid character '\xE2\x82\xAC' (U+20AC)");
  EXPECT_EQ(identifier_error_message(0x1F600, GrammarTier::Py312),
            "invalid character '\xF0\x9F\x98\x80' (U+1F600)");
  EXPECT_EQ(identifier_error_message(0x1C89, GrammarTier::Py312), "invalid non-printable character U+1C89");
}

}  // namespace
}  // namespace qm
