// The compound-statement token checks (E701, E702, E703) over small programs
// at every grammar tier that accepts them.
#include "engine/compat_pycodestyle/compound_statements.hpp"
#include "style_support.hpp"

namespace qm {
namespace {

using test::Case;

const test::StyleRun TOKENS_ONLY{true, false, false, {}};

TEST(CompoundStatements, ColonAfterHeader) {
  test::run_cases(
      {
          {"if x: y = 1\n", {{"E701", ":"}}},
          {"if x:  # note\n    y = 1\n", {}},
          {"if x:\n    pass\nelif y: pass\nelse: pass\n", {{"E701", ":", 2}, {"E701", ":", 3}}},
          {"while x: pass\n", {{"E701", ":"}}},
          {"for a in b: pass\nelse: c()\n", {{"E701", ":"}, {"E701", ":", 2}}},
          {"try: x()\nexcept E: pass\nfinally: y()\n", {{"E701", ":"}, {"E701", ":", 2}, {"E701", ":", 3}}},
          {"with a: pass\n", {{"E701", ":"}}},
          {"async def f():\n    async with a: pass\n    async for x in y: pass\n",
           {{"E701", ": pass"}, {"E701", ": pass", 2}}},
          // A def's one-line body is left alone, also after async.
          {"def f(): return 1\nasync def g(): return 1\n", {}},
          {"class C: ...\n", {}},
          {"class C: ...  # note\n", {}},
          {"class C: pass\n", {{"E701", ":"}}},
          {"class C(B): x = 1\n", {{"E701", ":"}}},
          {"class C: ...; x = 1\n", {{"E701", ":"}, {"E702", ";"}}},
          // Lambda colons, dictionary colons, slices and annotations.
          {"f = lambda: 0\n", {}},
          {"if x: f = lambda: 0\n", {{"E701", ":"}}},
          {"if (lambda: 0)(): pass\n", {{"E701", ": pass"}}},
          {"f = lambda a: lambda b: a\n", {}},
          {"d = {a: b}\nx[1:2]\nx: int = 1\ndef f(a: int) -> None: ...\n", {}},
          {"if x: y = {a: b}\n", {{"E701", ":"}}},
          // The header's colon ends the header: a later colon is no header's.
          {"if x: y: int = 1\n", {{"E701", ":"}}},
          {"x = a if b else c\ny = d\n", {}},
      },
      TOKENS_ONLY);
}

TEST(CompoundStatements, SoftKeywords) {
  test::run_cases(
      {
          {"match(x)\nmatch = 1\ncase = 2\n", {}},
          {"match x:\n    case 1: pass\n    case _:\n        pass\n", {{"E701", ": pass"}}},
          {"match x:\n    case {'a': 1}: pass\n", {{"E701", ": pass"}}},
          {"def f():\n    match x:\n        case [a, b]: return a\n", {{"E701", ": return"}}},
          {"match x: \n    case 1:\n        case = 3\n", {}},
          // Parenthesised patterns start inside their parentheses.
          {"match x:\n    case (1): pass\n    case ((a, b)): pass\n    case (\n        2\n    ): pass\n",
           {{"E701", ": pass"}, {"E701", ": pass", 2}, {"E701", ": pass", 3}}},
          {"case(x)\ncase((1)); y = 2\n", {{"E702", ";"}}},
      },
      TOKENS_ONLY);
}

TEST(CompoundStatements, Semicolons) {
  test::run_cases(
      {
          {"x = 1;\n", {{"E703", ";"}}},
          {"x = 1;", {{"E703", ";"}}},
          {"x = 1;  # note\ny = 2\n", {{"E703", ";"}}},
          {"x = 1; y = 2\n", {{"E702", ";"}}},
          {"x = 1; y = 2;\n", {{"E702", ";"}, {"E703", ";", 2}}},
          {"if x: y = 1; z = 2\n", {{"E701", ":"}, {"E702", ";"}}},
          {"f(a[1:2], {b: c}); g()\n", {{"E702", ";"}}},
          {"x = (1,\n     2);\n", {{"E703", ";"}}},
          {"def f():\n    return 1;\n", {{"E703", ";"}}},
      },
      TOKENS_ONLY);
}

TEST(CompoundStatements, StringsAreNotExamined) {
  test::run_cases(
      {
          {"x = f\"{a:>10}\"\n", {}},
          {"if x: y = f\"{a:{b}};{c!r:>3}\"\n", {{"E701", ":"}}},
          {"x = f\"{f'{a:1}':2}\"; y = 1\n", {{"E702", "; y"}}},
          {"x = 'a: b; c'\n", {}},
          {"x = t\"{a:>10}\"; y = 1\n", {{"E702", "; y"}}, GrammarTier::Py314},
      },
      TOKENS_ONLY);
}

// The token checks alone over the lexer's tokens of `text`, with no statements
// (so no soft keywords), whether or not the text parses.
std::vector<LintFinding> scan_tokens(const std::string& text) {
  Parser p = Parser::create(text, GrammarTier::Py312);
  const std::vector<SpannedToken> tokens = test::lint_tokens(p);
  const SourceFile file = SourceFile::index_lines(text);
  std::vector<LintFinding> out;
  check_compound_statements({}, tokens, text, file, out);
  return out;
}

// Token lists that the parser refuses still scan: one finding per header colon.
TEST(CompoundStatements, TokensOfUnparsedText) {
  const std::string colon = "Multiple statements on one line (colon).";
  EXPECT_EQ(scan_tokens("if x: if y: pass\n"),
            (std::vector<LintFinding>{{colon, "E701", 1, 5, 0}, {colon, "E701", 1, 11, 0}}));
}

TEST(CompoundStatements, MessagesAndCharacterColumns) {
  EXPECT_EQ(scan_tokens("\xc3\xa9 = 1; \xc3\xa9 = 2;\n"),
            (std::vector<LintFinding>{{"Multiple statements on one line (semicolon).", "E702", 1, 6, 0},
                                      {"Statement ends with an unnecessary semicolon.", "E703", 1, 13, 0}}));
}

}  // namespace
}  // namespace qm
