/*
 * Checks which operator tokens the collector records and where. Each sample is parsed and lexed,
 * and collect_operator_positions walks the module body into an OperatorCollector built on the
 * lexed lines. resolve then maps the gathered positions onto the token table, and the tokens whose
 * starts were recorded are listed. A second test pins how char_column turns a line and a byte
 * offset into a character column.
 */
#include "engine/format/operator_positions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "format_test_support.hpp"

namespace qm {
namespace {

using test::MinorVersion;

// The recorded operators as "line:col:text", in position order.
std::vector<std::string> operators_of(std::string_view text) {
  auto module = parse_for_check(text);
  auto tokens = tokenize_for_format(text);
  EXPECT_TRUE(module && tokens) << text;
  if (!module || !tokens) return {};
  OperatorCollector collector(tokens->lines);
  collect_operator_positions(collector, module->body);
  const OperatorPositions positions = collector.resolve(*tokens);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < tokens->tokens.size(); ++i) {
    // Positions are matched by token start, so each entry names the token a position begins, and
    // the list follows token order.
    if (!positions.contains(start_of(tokens->tokens[i]))) continue;
    const FormatToken& t = tokens->tokens[i];
    out.push_back(std::to_string(t.start_line) + ":" + std::to_string(t.start_col) + ":" + std::string(t.text));
  }
  // The loop above drops any recorded position that begins no token, and this count is what
  // exposes it.
  EXPECT_EQ(out.size(), positions.size()) << text << ": a position that starts no token";
  return out;
}

TEST(OperatorPositions, Recorded) {
  MinorVersion version(14);
  using V = std::vector<std::string>;
  // Lines count from 1 and columns from 0 in characters: in "x=y=1" the two signs sit at columns 1
  // and 3. Keyword and default signs, unary operators and boolean operators are never recorded,
  // while "is not" and "not in" give one entry per word.
  const std::pair<const char*, V> cases[] = {
      {"x=y=1", {"1:1:=", "1:3:="}},
      {"f(x=1)", {}},
      {"def f(x=1): ...", {}},
      {"x+=1", {"1:1:+="}},
      {"x//=1", {"1:1://="}},
      {"x: int=5", {"1:6:="}},
      {"x: int", {}},
      {"(y:=f())", {"1:2::="}},
      {"a+-b", {"1:1:+"}},
      {"-a", {}},
      {"a**-b", {"1:1:**"}},
      {"(a)+(b)", {"1:3:+"}},
      {"a<b<=c", {"1:1:<", "1:3:<="}},
      {"a is not b", {"1:2:is", "1:5:not"}},
      {"a not in b", {"1:2:not", "1:6:in"}},
      {"not a", {}},
      {"a and b or c", {}},
      {"a < (b < c)", {"1:2:<", "1:7:<"}},
      {"f(lambda: a+b)", {"1:11:+"}},
      {"def f(x=a+b): ...", {"1:9:+"}},
      {"@d(a|b)\ndef f(): ...", {"1:4:|"}},
      {"[x for x in y if x%2]", {"1:18:%"}},
      {"f'{a+b}'", {"1:4:+"}},
      {"t'{a*b:{c-d}}'", {"1:4:*", "1:9:-"}},
      {"x = (a +\n     b)", {"1:2:=", "1:7:+"}},
      {"x = (a\n     - b)", {"1:2:=", "2:5:-"}},
      {"match x:\n    case 1+2j | {-1-1j: _}: pass", {"2:10:+", "2:19:-"}},
      {"type A[T: a|b = c|d] = e|f", {"1:11:|", "1:17:|", "1:24:|"}},
      {"for x in a|b: pass", {"1:10:|"}},
      {"a[b:c+1]", {"1:5:+"}},
      {"\u00e9=\u4e2d+1", {"1:1:=", "1:3:+"}},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(operators_of(text), want) << text;
}

TEST(OperatorPositions, CharacterColumns) {
  MinorVersion version(12);
  auto tokens = tokenize_for_format("\u00e9\u00e9 = 1\nx\n");
  ASSERT_TRUE(tokens);
  OperatorCollector c(tokens->lines);
  EXPECT_EQ(c.char_column(1, 4), 2u);
  EXPECT_EQ(c.char_column(1, 1), 6u);  // inside a character: the whole line
  EXPECT_EQ(c.char_column(1, 99), 6u);
  EXPECT_EQ(c.char_column(2, 1), 1u);
  // A line number outside the text, whether 0 or past the last line, gives 0.
  EXPECT_EQ(c.char_column(9, 3), 0u);
  EXPECT_EQ(c.char_column(0, 3), 0u);
}

}  // namespace
}  // namespace qm
