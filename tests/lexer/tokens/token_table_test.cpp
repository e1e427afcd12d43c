// The parser's TokenTable: stored tokens, Locs in bytes, codes, depths, comment
// ranges, text overrides and the end-of-text positions; and the differences
// between the two sinks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexer/lexer.hpp"

namespace qm {
namespace {

using K = TokenKind;

// Holds one token as the table stores it; code and depth default to 0, so expected rows for tokens
// with neither, such as Newline and EndOfFile, can leave them out.
struct Row {
  TokenKind kind;
  Loc loc;
  std::uint8_t code = 0;
  std::uint32_t depth = 0;
};

// Gathers row i from the table's parallel arrays: kinds, codes and depths are indexed directly,
// and the Loc comes from locs().
std::vector<Row> rows(const TokenTable& t) {
  std::vector<Row> out;
  for (std::size_t i = 0; i < t.size(); ++i) out.push_back({t.kinds[i], t.locs()[i], t.codes[i], t.depths[i]});
  return out;
}

// Lexes with the parser's lexer and fails at once on any lexer error. It then compares rows field
// by field, and each failure names the token index and the source.
void expect_rows(std::string_view source, const std::vector<Row>& want,
                 GrammarTier tier = GrammarTier::Py312) {
  LexedTokens lexed = lex_for_parser(source, tier);
  ASSERT_FALSE(lexed.error) << lexed.error->message;
  const std::vector<Row> got = rows(lexed.table);
  // Checked with ASSERT so the loop below never indexes past the end of got when the table is
  // shorter.
  ASSERT_EQ(got.size(), want.size()) << "«" << source << "»";
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind) << "token " << i << " of «" << source << "»";
    EXPECT_EQ(got[i].loc, want[i].loc) << "token " << i << " of «" << source << "»: got "
                                       << got[i].loc.line << "," << got[i].loc.col << "-"
                                       << got[i].loc.end_line << "," << got[i].loc.end_col;
    EXPECT_EQ(got[i].code, want[i].code) << "token " << i << " of «" << source << "»";
    EXPECT_EQ(got[i].depth, want[i].depth) << "token " << i << " of «" << source << "»";
  }
}

// A text without a final line break still gets a Newline one byte wide past the last byte (columns
// 5 to 6 here). EndOfFile is zero width at column 5, and '=' carries code 18.
TEST(TokenTable, ImplicitNewlineAndEndOfText) {
  expect_rows("x = 1", {{K::Name, {1, 0, 1, 1}},
                        {K::Op, {1, 2, 1, 3}, 18},
                        {K::Number, {1, 4, 1, 5}},
                        {K::Newline, {1, 5, 1, 6}},
                        {K::EndOfFile, {1, 5, 1, 5}}});
  expect_rows("", {{K::EndOfFile, {1, 0, 1, 0}}});
  // A final line break: the end-of-text tokens sit at the end of the last line.
  expect_rows("if x:\n  y\n", {{K::Name, {1, 0, 1, 2}, 70},
                               {K::Name, {1, 3, 1, 4}},
                               {K::Op, {1, 4, 1, 5}, 7},
                               {K::Newline, {1, 5, 1, 6}},
                               {K::Indent, {2, 0, 2, 2}},
                               {K::Name, {2, 2, 2, 3}},
                               {K::Newline, {2, 3, 2, 4}},
                               {K::Dedent, {2, 3, 2, 3}},
                               {K::EndOfFile, {2, 3, 2, 3}}});
  // A lone carriage return ends the last line too.
  expect_rows("a\r", {{K::Name, {1, 0, 1, 1}}, {K::Newline, {1, 1, 1, 2}}, {K::EndOfFile, {1, 1, 1, 1}}});
}

// Table columns count bytes: "é" is two UTF-8 bytes, so the name spans 0 to 2 and '=' starts at 3.
// The token list counts characters, so the name ends at 1 and '=' starts at 2.
TEST(TokenTable, ByteColumnsAgainstCharacterColumns) {
  expect_rows("é = 1\n", {{K::Name, {1, 0, 1, 2}},
                          {K::Op, {1, 3, 1, 4}, 18},
                          {K::Number, {1, 5, 1, 6}},
                          {K::Newline, {1, 6, 1, 7}},
                          {K::EndOfFile, {1, 6, 1, 6}}});
  auto list = tokenize("é = 1\n", GrammarTier::Py312);
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)[0].end_col, 1u);
  EXPECT_EQ((*list)[1].col, 2u);
}

// The table keeps no comment tokens and no NL tokens, so y is token 4. Each comment becomes a byte
// range ("# note" is 7 to 13, "# only" is 14 to 20). The Newline after "1" starts at the comment's
// column 7 and runs to 14, past the comment and its line break.
TEST(TokenTable, CommentsAreRangesAndNewlinesTakeTheirStart) {
  const std::string_view src = "x = 1  # note\n# only\n\ny\n";
  LexedTokens lexed = lex_for_parser(src, GrammarTier::Py312);
  ASSERT_FALSE(lexed.error);
  const auto got = rows(lexed.table);
  ASSERT_EQ(got.size(), 7u);  // x = 1 Newline y Newline EndOfFile
  EXPECT_EQ(got[3].kind, K::Newline);
  EXPECT_EQ(got[3].loc, (Loc{1, 7, 1, 14}));
  EXPECT_EQ(got[4].kind, K::Name);
  EXPECT_EQ(got[4].loc, (Loc{4, 0, 4, 1}));
  EXPECT_EQ(lexed.table.comments, (std::vector<ByteRange>{{7, 13}, {14, 20}}));
  // A comment that ends the text: the implicit Newline starts at the comment.
  LexedTokens end = lex_for_parser("x  # c", GrammarTier::Py312);
  // "x", the implicit Newline and EndOfFile; the Newline covers the comment, columns 3 to 6.
  ASSERT_EQ(end.table.size(), 3u);
  EXPECT_EQ(end.table.locs()[1], (Loc{1, 3, 1, 6}));
  // The token list keeps comments and NL tokens as they are.
  auto list = tokenize(src, GrammarTier::Py312);
  ASSERT_TRUE(list);
  std::vector<TokenKind> kinds;
  for (const Token& t : *list) kinds.push_back(t.kind);
  EXPECT_EQ(kinds, (std::vector<TokenKind>{K::Name, K::Op, K::Number, K::Comment, K::Newline, K::Comment,
                                           K::NL, K::NL, K::Name, K::Newline, K::EndOfFile}));
}

// An opening bracket's depth already counts itself ('(' is 1, '[' is 2). A closing bracket carries
// the depth left after it closes (']' is 1, ')' is 0). Codes here: '(' 1, ')' 2, '[' 3, ']' 4, ','
// 8.
TEST(TokenTable, DepthsAndCodes) {
  expect_rows("f(a, [b])", {{K::Name, {1, 0, 1, 1}, 0, 0},
                            {K::Op, {1, 1, 1, 2}, 1, 1},
                            {K::Name, {1, 2, 1, 3}, 0, 1},
                            {K::Op, {1, 3, 1, 4}, 8, 1},
                            {K::Op, {1, 5, 1, 6}, 3, 2},
                            {K::Name, {1, 6, 1, 7}, 0, 2},
                            {K::Op, {1, 7, 1, 8}, 4, 1},
                            {K::Op, {1, 8, 1, 9}, 2, 0},
                            {K::Newline, {1, 9, 1, 10}},
                            {K::EndOfFile, {1, 9, 1, 9}}});
  // Thirteen tokens plus Newline and EndOfFile give 15 codes. The soft keywords match, case, type
  // and _ get 85 to 88. "Match", "__" and "$" get 0, "<>" gets 49 and "!" gets 48.
  LexedTokens lexed = lex_for_parser("match case type _ Match __ a <> b ! c $ d", GrammarTier::Py312);
  ASSERT_FALSE(lexed.error);
  const std::vector<std::uint8_t> codes(lexed.table.codes.begin(), lexed.table.codes.end());
  EXPECT_EQ(codes, (std::vector<std::uint8_t>{85, 86, 87, 88, 0, 0, 0, 49, 0, 48, 0, 0, 0, 0, 0}));
}

// Codes below 50 are operators and 50 to 88 are keywords. Each code's text maps back to that code
// under its own kind and to 0 under the other kind.
TEST(TokenTable, EveryCodeRoundTrips) {
  for (std::uint8_t code = 1; code <= 88; ++code) {
    const std::string_view text = code_text(code);
    ASSERT_FALSE(text.empty()) << int(code);
    const TokenKind kind = code < 50 ? K::Op : K::Name;
    EXPECT_EQ(token_code(kind, text), code) << text;
    EXPECT_EQ(token_code(code < 50 ? K::Name : K::Op, text), 0) << text;
    if (code >= 50) {
      std::string upper(text);
      // XOR with 0x20 flips the ASCII case of the first byte, so "if" becomes "If", which must not
      // be taken as a keyword.
      upper[0] = static_cast<char>(upper[0] ^ 0x20);
      EXPECT_EQ(keyword_code(upper), 0) << upper;
    }
  }
  // A name that merely begins with a keyword is no keyword, and "=>" is no operator.
  EXPECT_EQ(keyword_code("elsewhere"), 0);
  EXPECT_EQ(operator_code("=>"), 0);
  EXPECT_EQ(code_of(OperatorCode::LPar), 1);
  EXPECT_EQ(code_of(KeywordCode::Underscore), 88);
}

// Only two overrides are stored. The lone CR in the first string becomes CR LF (token 2), and the
// lone CR piece of the f-string becomes CR LF. The third string already holds CR LF, so it needs
// none.
TEST(TokenTable, OverridesOnlyForTextsThatDifferFromTheSource) {
  const std::string_view src = "x = '''a\rb'''\ny = f'''{x}\r'''\nz = '''c\r\nd'''\n";
  LexedTokens lexed = lex_for_parser(src, GrammarTier::Py312);
  ASSERT_FALSE(lexed.error);
  ASSERT_EQ(lexed.table.text_overrides.size(), 2u);
  EXPECT_EQ(lexed.table.text_overrides[0].index, 2u);
  EXPECT_EQ(lexed.table.text_overrides[0].text, "'''a\r\nb'''");
  const std::uint64_t middle = lexed.table.text_overrides[1].index;
  EXPECT_EQ(lexed.table.kinds[middle], K::FStringMiddle);
  EXPECT_EQ(lexed.table.text_overrides[1].text, "\r\n");
  // Empty pieces are zero width and carry no override.
  LexedTokens format = lex_for_parser("f'{x:}'", GrammarTier::Py312);
  ASSERT_FALSE(format.error);
  EXPECT_TRUE(format.table.text_overrides.empty());
  ASSERT_EQ(format.table.kinds[4], K::FStringMiddle);
  EXPECT_EQ(format.table.ranges()[4].start, format.table.ranges()[4].end);
}

// For "x\ry", the token list's Newline starts at column 1 and ends at 3, with no text. The table's
// Newline is one byte, columns 1 to 2. A CR at the very start gives an NL whose text is empty.
TEST(TokenTable, LoneCarriageReturnNewline) {
  // The token list gives the line break two columns; the table its byte length.
  auto list = tokenize("x\ry", GrammarTier::Py312);
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)[1].kind, K::Newline);
  EXPECT_EQ((*list)[1].end_col, 3u);
  EXPECT_FALSE((*list)[1].text);
  LexedTokens lexed = lex_for_parser("x\ry", GrammarTier::Py312);
  EXPECT_EQ(lexed.table.locs()[1], (Loc{1, 1, 1, 2}));
  auto blank = tokenize("\rx", GrammarTier::Py312);
  ASSERT_TRUE(blank);
  EXPECT_EQ((*blank)[0].kind, K::NL);
  EXPECT_EQ((*blank)[0].text, std::optional<std::string>(""));
}

TEST(TokenTable, EndOfFileAfterALexicalError) {
  LexedTokens lexed = lex_for_parser("x = (1,\n  2\ny = $ + 3\n", GrammarTier::Py312);
  ASSERT_TRUE(lexed.error);
  EXPECT_EQ(lexed.error->message, "'(' was never closed");
  EXPECT_EQ(lexed.error->line, 1u);
  EXPECT_EQ(lexed.error->offset, 5u);
  ASSERT_FALSE(lexed.table.kinds.empty());
  EXPECT_EQ(lexed.table.kinds.back(), K::EndOfFile);
  EXPECT_EQ(lexed.table.locs()[lexed.table.size() - 1], (Loc{1, 0, 1, 0}));
  LexedTokens number = lex_for_parser("a\nb = 0b2\n", GrammarTier::Py312);
  ASSERT_TRUE(number.error);
  EXPECT_EQ(number.table.locs()[number.table.size() - 1], (Loc{2, 0, 2, 0}));
  // The tokens lexed before the bad number stay in the table, with EndOfFile appended after them.
  EXPECT_EQ(number.table.size(), 5u);  // a Newline b = EndOfFile
}

// 200 nested brackets are accepted and 201 are refused. "x = " takes 4 bytes, so the 201st '(' is
// at column 204, which is offset 205.
TEST(TokenTable, BracketNestingLimit) {
  const std::string ok = "x = " + std::string(200, '(') + std::string(200, ')');
  EXPECT_FALSE(lex_for_parser(ok, GrammarTier::Py312).error);
  const std::string deep = "x = " + std::string(201, '(') + std::string(201, ')');
  LexedTokens lexed = lex_for_parser(deep, GrammarTier::Py312);
  ASSERT_TRUE(lexed.error);
  EXPECT_EQ(lexed.error->message, "too many nested parentheses");
  EXPECT_EQ(lexed.error->offset, 205u);
  // The formatter's token list has no such limit (the parser refuses first).
  EXPECT_TRUE(tokenize(deep, GrammarTier::Py312));
}

// Each source is refused by lex_for_parser and accepted by tokenize. The exception is the
// backslash followed by more text, which both refuse with the same message.
TEST(TokenTable, ChecksOnlyTheParserMakes) {
  struct Case {
    const char* source;
    const char* message;  // of the TokenTable lexer; the token list accepts
  } cases[] = {
      {")", "unmatched ')'"},
      {"(1, 2]", "closing parenthesis ']' does not match opening parenthesis '('"},
      {"09", "leading zeros in decimal integer literals are not permitted; use an 0o prefix for octal integers"},
      {"1e", "invalid decimal literal"},
      {"a\u00a0b", "invalid non-printable character U+00A0"},
      {"if x:\n  \\ y\n", "unexpected character after line continuation character"},
  };
  for (const Case& c : cases) {
    LexedTokens lexed = lex_for_parser(c.source, GrammarTier::Py312);
    ASSERT_TRUE(lexed.error) << c.source;
    EXPECT_EQ(lexed.error->message, c.message);
    if (std::string_view(c.source).starts_with("if")) {
      // The token list meets the backslash in the main loop instead.
      auto list = tokenize(c.source, GrammarTier::Py312);
      ASSERT_FALSE(list);
      EXPECT_EQ(list.error().message, c.message);
    } else {
      EXPECT_TRUE(tokenize(c.source, GrammarTier::Py312)) << c.source;
    }
  }
  // For an unclosed bracket at the end, the two lexers give different messages.
  auto open = tokenize("foo(", GrammarTier::Py312);
  ASSERT_FALSE(open);
  EXPECT_EQ(open.error().message, "unexpected EOF in multi-line statement");
  EXPECT_EQ(lex_for_parser("foo(", GrammarTier::Py312).error->message, "'(' was never closed");
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Calls tokenize with no tier, so the tier follows GRAMMAR_MINOR_VERSION. It returns an empty list
// when tokenize refuses the text.
std::vector<TokenKind> list_kinds(std::string_view source) {
  std::vector<TokenKind> kinds;
  auto list = tokenize(source);
  if (list) {
    for (const Token& t : *list) kinds.push_back(t.kind);
  }
  return kinds;
}

// The global version is saved and restored around the test. Under 12, "t'x'" lexes as the name t
// followed by a String, and the "ub" prefix is accepted. Under 14, t-string tokens appear and "ub"
// is refused.
TEST(Tokenize, TierFromGrammarVersion) {
  const std::uint32_t saved = GRAMMAR_MINOR_VERSION.load();
  GRAMMAR_MINOR_VERSION = 12;
  EXPECT_EQ(list_kinds("t'x'"), (std::vector<TokenKind>{TokenKind::Name, TokenKind::String, TokenKind::Newline,
                                                        TokenKind::EndOfFile}));
  EXPECT_TRUE(tokenize("ub'x'"));
  GRAMMAR_MINOR_VERSION = 14;
  EXPECT_EQ(list_kinds("t'x'"), (std::vector<TokenKind>{TokenKind::TStringStart, TokenKind::TStringMiddle,
                                                        TokenKind::TStringEnd, TokenKind::Newline,
                                                        TokenKind::EndOfFile}));
  auto prefix = tokenize("ub'x'");
  ASSERT_FALSE(prefix);
  EXPECT_EQ(prefix.error().message, "'u' and 'b' prefixes are incompatible");
  GRAMMAR_MINOR_VERSION = saved;
}

}  // namespace
}  // namespace qm
