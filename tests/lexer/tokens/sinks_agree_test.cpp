// The parser's table against the token list. The table's lexer reads most of a
// line in a loop of its own (names, plain integers, one-character operators,
// brackets) and leaves everything else to the main loop, which the token list
// uses for every token. Each stored token must be the list's token of the same
// kind and bytes (NL and comments are not stored), with the code of its text
// and the bracket depth that the codes before it count; a table that stops at
// an error holds a prefix of those tokens.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lexer/lexer.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Texts the token list refuses, which give nothing to compare.
std::size_t g_list_refusals = 0;

// The first disagreement between the two sinks on s, or "".
std::string disagreement(std::string_view s, GrammarTier tier) {
  const auto list = tokenize(s, tier);
  if (!list) {
    ++g_list_refusals;
    return "";
  }
  std::vector<const Token*> stored;
  for (const Token& t : *list) {
    if (t.kind != TokenKind::NL && t.kind != TokenKind::Comment) stored.push_back(&t);
  }
  const LexedTokens lexed = lex_for_parser(s, tier);
  const TokenTable& table = lexed.table;
  // After an error the table ends with an EndOfFile of its own.
  const std::size_t compared = lexed.error ? table.size() - 1 : table.size();
  if (lexed.error ? compared > stored.size() : compared != stored.size()) {
    const std::string refusal = lexed.error ? " (table refused: " + lexed.error->message + ")" : "";
    return "table holds " + std::to_string(table.size()) + " tokens, the list " +
           std::to_string(stored.size()) + refusal;
  }
  std::int32_t depth = 0;
  for (std::size_t i = 0; i < compared; ++i) {
    const Token& want = *stored[i];
    const std::uint8_t code = token_code(want.kind, token_text(want, s));
    if (code >= 1 && code <= 6) depth = (code & 1) ? depth + 1 : depth > 0 ? depth - 1 : 0;
    const ByteRange range = table.ranges()[i];
    if (table.kinds[i] != want.kind || range.start != want.start || range.end != want.end ||
        table.codes[i] != code || table.depths[i] != depth) {
      return "token " + std::to_string(i) + ": table kind " + std::to_string(int(table.kinds[i])) +
             " bytes " + std::to_string(range.start) + ".." + std::to_string(range.end) + " code " +
             std::to_string(table.codes[i]) + " depth " + std::to_string(table.depths[i]) + "; list kind " +
             std::to_string(int(want.kind)) + " bytes " + std::to_string(want.start) + ".." +
             std::to_string(want.end) + " code " + std::to_string(code) + " depth " + std::to_string(depth);
    }
  }
  return "";
}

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
  };
  for (const std::string& s : cases) {
    for (GrammarTier tier : kTiers) {
      EXPECT_EQ(disagreement(s, tier), "") << "«" << s << "» tier " << static_cast<int>(tier);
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
      const std::string problem = disagreement(s, tier);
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

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(SinksAgree, Python312Library) {
  const std::string root = run(std::string(QM_PYREF) + " --stdlib 12");
  ASSERT_FALSE(root.empty());
  std::size_t files = 0;
  std::vector<std::string> failures;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && it->path().filename() == "site-packages") {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || it->path().extension() != ".py") continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    ++files;
    const std::string problem = disagreement(text, GrammarTier::Py312);
    if (!problem.empty() && failures.size() < 10) failures.push_back(it->path().string() + ": " + problem);
  }
  EXPECT_GT(files, 500u);
  std::string report;
  for (const std::string& f : failures) report += f + "\n";
  EXPECT_TRUE(failures.empty()) << report;
}

}  // namespace
}  // namespace qm
