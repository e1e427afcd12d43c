#include "engine/format/line_measures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/format/segments.hpp"
#include "format_test_support.hpp"

namespace qm {
namespace {

using test::MinorVersion;
using Lines = std::vector<std::string>;

// The line's own tokens (the line is lexed as the text of a bracket), with
// the tokens of the whole text that their texts borrow from.
struct TokensOfLine {
  FormatTokens all;
  std::vector<FormatToken> line;
};
TokensOfLine line_tokens(std::string_view line) {
  std::string text = "(\n" + std::string(line) + "\n)\n";
  auto tokens = tokenize_for_format(text);
  EXPECT_TRUE(tokens) << line;
  TokensOfLine out;
  if (!tokens) return out;
  out.all = std::move(*tokens);
  for (const FormatToken& t : out.all.tokens) {
    if (t.start_line == 2 && t.end_line == 2 && t.kind != TokenKind::NL) out.line.push_back(t);
  }
  return out;
}

TEST(LineMeasures, PackCommas) {
  MinorVersion version(12);
  struct Case {
    const char* line;
    std::uint64_t width;
    Lines packed;
  };
  const std::string long_item = "    " + std::string(50, 'x');
  const Case cases[] = {
      // Three short items on one line, the long one on a line of its own.
      {"    aaaa, bbbb, cccc, dddddddddddddddddddddddddddddddddddddddddd", 40,
       {"    aaaa, bbbb, cccc,", "    dddddddddddddddddddddddddddddddddddddddddd"}},
      {"    alpha, beta, gamma, delta, epsilon, zeta, eta, theta", 40,
       {"    alpha, beta, gamma, delta, epsilon,", "    zeta, eta, theta"}},
      // A trailing comma gives no empty piece.
      {"    alpha, beta, gamma, delta, epsilon, zeta, eta,", 40,
       {"    alpha, beta, gamma, delta, epsilon,", "    zeta, eta,"}},
      // Only nested commas, or none: unchanged.
      {"    f(alpha, beta, gamma, delta, epsilon, zeta, eta, theta)", 40,
       {"    f(alpha, beta, gamma, delta, epsilon, zeta, eta, theta)"}},
      {"    alpha_beta_gamma_delta_epsilon_zeta_eta_theta", 40,
       {"    alpha_beta_gamma_delta_epsilon_zeta_eta_theta"}},
      // Commas after an unmatched closing bracket are no cuts.
      {"    alpha, beta, gamma), delta, epsilon, zeta, eta, theta", 40,
       {"    alpha, beta,", "    gamma), delta, epsilon, zeta, eta, theta"}},
      // Tabs are no indentation: they go with the first piece's trim.
      {"\talpha, beta, gamma, delta, epsilon, zeta, eta, theta, iota", 40,
       {"alpha, beta, gamma, delta, epsilon,", "zeta, eta, theta, iota"}},
      // Not narrower than before: unchanged.
      {"a,b", 40, {"a,b"}},
      {"    alpha, beta, gamma, delta, epsilon, zeta,  ", 40, {"    alpha, beta, gamma, delta, epsilon,", "    zeta,"}},
      // A lambda's parameters and a comprehension's `for` target are never
      // cut, a lambda in a default included; the commas after them are.
      {"    lambda offset, length: read(offset, length), first_argument, second", 40,
       {"    lambda offset, length: read(offset, length),", "    first_argument, second"}},
      {"    lambda a=lambda: 0, b=lambda c, d: c: a + b, first_argument_long_name", 40,
       {"    lambda a=lambda: 0, b=lambda c, d: c: a + b,", "    first_argument_long_name"}},
      {"    name for index, name in enumerate(names_of_the_arguments_here)", 40,
       {"    name for index, name in enumerate(names_of_the_arguments_here)"}},
      {"    key: value for key, value in mapping_of_the_keys_and_values.items()", 40,
       {"    key: value for key, value in mapping_of_the_keys_and_values.items()"}},
      // Widths count characters.
      {"    \u00e9\u00e9\u00e9\u00e9, \u00e9\u00e9\u00e9\u00e9, \u00e9\u00e9\u00e9\u00e9, \u00e9\u00e9\u00e9\u00e9",
       20,
       {"    \u00e9\u00e9\u00e9\u00e9, \u00e9\u00e9\u00e9\u00e9,", "    \u00e9\u00e9\u00e9\u00e9, \u00e9\u00e9\u00e9\u00e9"}},
  };
  for (const Case& c : cases) EXPECT_EQ(pack_commas(c.line, line_tokens(c.line).line, c.width), c.packed) << c.line;
  EXPECT_EQ(pack_commas("", {}, 40), Lines{""});
  EXPECT_EQ(pack_commas("    ", {}, 40), Lines{"    "});
}

TEST(LineMeasures, CharSlice) {
  EXPECT_EQ(char_slice("abc", 1, UINT64_MAX), "bc");
  EXPECT_EQ(char_slice("abc", 5, 7), "");
  EXPECT_EQ(char_slice("abc", 2, 1), "");
  EXPECT_EQ(char_slice("", 0, UINT64_MAX), "");
  EXPECT_EQ(char_slice("\u00e9\u4e2d\U0001F600x", 1, 3), "\u4e2d\U0001F600");
  EXPECT_EQ(char_slice("\u00e9\u4e2d\U0001F600x", 3, UINT64_MAX), "x");
  EXPECT_EQ(char_slice("\u00e9\u4e2d", 1, 9), "\u4e2d");
}

TEST(LineMeasures, MaxLineWidth) {
  EXPECT_EQ(max_line_width({}), 0u);
  EXPECT_EQ(max_line_width({"ab", "", "abc"}), 3u);
  EXPECT_EQ(max_line_width({"\u00e9\u00e9", "a"}), 2u);
}

TEST(Segments, KindByTextFirst) {
  const std::tuple<const char*, TokenKind, SegmentKind> cases[] = {
      {"(", TokenKind::Op, SegmentKind::OpenBracket},     {"}", TokenKind::Op, SegmentKind::CloseBracket},
      {",", TokenKind::Op, SegmentKind::Comma},           {"->", TokenKind::Op, SegmentKind::Operator},
      {"'a'", TokenKind::String, SegmentKind::StringAtom}, {"if", TokenKind::Name, SegmentKind::Atom},
      {"1", TokenKind::Number, SegmentKind::Atom},
  };
  for (auto [text, kind, want] : cases) EXPECT_EQ(segment_kind(text, kind), want) << text;
}

}  // namespace
}  // namespace qm
