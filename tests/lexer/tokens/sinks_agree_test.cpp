// The parser's table agrees with the token list, and the list made from the
// table is the lexer's list (see sink_comparison.hpp), on the places where the
// table's line loop hands over, and on generated texts;
// the standard libraries are compared in stdlib/table_locs_test.cpp.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../sink_comparison.hpp"
#include "lexer/lexer.hpp"

namespace qm {
namespace {

constexpr GrammarTier kTiers[] = {GrammarTier::Py312, GrammarTier::Py313, GrammarTier::Py314};

// Where the table's own loop stops and hands over, and what follows.
TEST(SinksAgree, WhereTheLineLoopHandsOver) {
  const std::string deep199 = std::string(199, '(');
  const std::string cases[] = {
      // Names: keywords and not, up to and past eight bytes; a quote after a
      // prefix; non-ASCII characters inside, after and at the end.
      "if not a and b or c is d in e: pass\nFalse None True _ match case type continue nonlocal\n",
      "abcdefgh abcdefghi continue_ nonlocals iff i f\n",
      "x = rb'a' + br\"b\" + f'{c}' + ab'd' + u'e' + t'{f}'\n",
      "x = aé + é + bé.c + d.é\n",
      "x = a.b€\n",
      "x = aé",
      // Numbers: the plain form and every form that goes on.
      "x = 0 + 12 + 1if a else 0\ny = 1_0 + 1.5 + 1e5 + 1j + 0x1f + 0o7 + 0b1 + .5 + 1. + a.b\n",
      "x = 01\n",
      "x = 1abc\n",
      "x = 9",
      // Operators of one character next to every longer one.
      "a->b; a**=b; a//=b; a<<=b; a>>=b; a<>b; a!=b; a:=b; a@=b; a|=b; a^=b; a&=b; a%=b; a-=b; a+=b\n",
      "x=a<b>c<=d>=e==f\nx=-1*-2**-3//-4%-5@-6\nx=~a|b&c^d\n",
      "x = ... + a.b + a. b + (a).b + a..b + a...b\nfrom .... import d\n",
      "x = -\n",
      "x = a.",
      "x = !a $ b ? c ` d\n",
      "x = a\x01\n",
      // Brackets: matched, mismatched, unmatched, and at the nesting limit.
      "f(a, [b, {c: (d)}])[e]{f}\n",
      "x = (a, [b)]\n",
      "x = a)\n",
      "x = (a,\n  [b, {c}\n  ])\n",
      "x = " + deep199 + "1" + std::string(199, ')') + "\n",
      "x = " + deep199 + "(1" + std::string(200, ')') + "\n",
      "x = " + deep199 + "((1" + std::string(201, ')') + "\n",
      "x = " + deep199 + "[(1)]" + std::string(199, ')') + "\n",
      // What ends a run: blanks, comments, continuations, line breaks of
      // every form, strings, f-string fields.
      "x = a \t\f b # c\ny = (a, # d\n b)\\\n\nz = a \\\n.b\n",
      "x = a\r\ny = b\rz = (c,\r d)\r",
      "x = f'{a.b(c)[d]:{e}}' + f'{(a, b)}' + f'{ {a: b} }'\n",
      "if x:\n    y = -z\n  w = 1\n",
      // Line breaks the loop reads on: the next line at the margin, blank
      // lines, lines inside brackets; and what it leaves: an indented line, a
      // tab, a form feed or a backslash at a line's start, a comment before
      // the break, a CR, the end of the text.
      "a = 1\nb = 2\n\n\nc = (3,\n4,\n\n5)\nd\n",
      "a = 1\n b\n\tc\n\fd\n\\\ne = 2\n",
      "if a:\n    b = 1\nc = 2\n# d\ne = 3 # f\ng = (4, # h\n5)\ni = 6\r\nj = 7\n",
      "a = 1\n",
      "a = 1\n\n",
      "(\n",
  };
  for (const std::string& s : cases) {
    for (GrammarTier tier : kTiers) {
      EXPECT_EQ(sink_disagreement(s, tier), "") << "«" << s << "» tier " << static_cast<int>(tier);
      EXPECT_EQ(list_from_table_disagreement(s, tier), "") << "«" << s << "» tier " << static_cast<int>(tier);
    }
  }
}

TEST(SinksAgree, GeneratedTexts) {
  // Mostly pieces that leave the text readable to the end; now and then one
  // that may stop either lexer (a loose quote or bracket, a stray character).
  static const char* const kPieces[] = {
      "a", "bc", "if", "é", "rb", "(a)", "[b, c]", "{d: e}", "'s'", "f'{a}'", "rb''", ".", "..", "0", "01",
      "12", "1.5", "-", "->", "*", "**", "=", "==", "<", ">", ":", "@", "!", "~", ",", ";", " ", "\t",
      "\n", "\r\n", "\r", "#c", "\\\n"};
  static const char* const kRarePieces[] = {"'", "\"", "f'", "{", "}", "(", ")", "[", "]", "$", "\x01", "\\"};
  std::mt19937 rng(4242);
  std::size_t problems = 0;
  g_list_refusals = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    const int n = static_cast<int>(rng() % 20);
    for (int k = 0; k < n; ++k) {
      const bool rare = rng() % 16 == 0;
      s += rare ? kRarePieces[rng() % std::size(kRarePieces)] : kPieces[rng() % std::size(kPieces)];
    }
    for (GrammarTier tier : kTiers) {
      std::string problem = sink_disagreement(s, tier);
      if (problem.empty()) problem = list_from_table_disagreement(s, tier);
      if (!problem.empty() && ++problems <= 10) {
        ADD_FAILURE() << "«" << s << "» tier " << static_cast<int>(tier) << ": " << problem;
      }
    }
  }
  EXPECT_EQ(problems, 0u);
  // Most texts are read to the end by the token list, and so compared.
  EXPECT_LT(g_list_refusals, 20000u) << g_list_refusals << " of 60000 refused";
  std::printf("%zu of 60000 texts compared\n", 60000 - g_list_refusals);
}

}  // namespace
}  // namespace qm
