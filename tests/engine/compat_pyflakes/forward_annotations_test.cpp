// F722: which strings of an annotation are parsed, what counts as one
// expression, and the quoted text of the message.

#include "pyflakes_support.hpp"

namespace qm::test {
namespace {

std::string f722(int line, int col, const std::string& quoted) {
  return "F722 " + std::to_string(line) + ":" + std::to_string(col) + " Syntax error in forward annotation " +
         quoted + ".";
}

TEST(ForwardAnnotations, OneExpressionOrNot) {
  expect_findings(
      {
          {"x: 'List[int]'\n", {}},
          {"x: 'List[int'\n", {f722(1, 4, "'List[int'")}},
          {"x: ''\n", {f722(1, 4, "''")}},
          {"x: '  '\n", {f722(1, 4, "'  '")}},
          {"x: 'int; str'\n", {f722(1, 4, "'int; str'")}},
          {"x: 'y = 1'\n", {f722(1, 4, "'y = 1'")}},
          {"x: 'import os'\n", {f722(1, 4, "'import os'")}},
          {"x: ' int '\n", {}},
          {"x: '\\nint'\n", {}},
          {"x: '\\u2003int\\u3000'\n", {}},
          {"x: 'a\\nb'\n", {f722(1, 4, "'a\\nb'")}},
          {"x: '(a\\n+ b)'\n", {}},
          {"x: 'yield'\n", {}},
          {"x: 'await y'\n", {}},
          {"x: '# comment'\n", {f722(1, 4, "'# comment'")}},
          {"x: 'int # comment'\n", {}},
          {"x: 'a\\0b'\n", {f722(1, 4, "'a\\x00b'")}},
          {"x: List['Foo']\n", {}},
          {"x: List['Foo Bar']\n", {f722(1, 9, "'Foo Bar'")}},
          {"x: Literal['not an expression']\n", {}},
          {"x: typing.Literal['a b']\n", {}},
          {"x: Annotated['int', 'some metadata']\n", {}},
          {"x: Annotated['a b', 'some metadata']\n", {f722(1, 14, "'a b'")}},
          {"x: typing.Annotated[List['a b'], 'c d']\n", {f722(1, 26, "'a b'")}},
          {"x: Annotated['a b']\n", {f722(1, 14, "'a b'")}},
          {"x: Annotated[()]\n", {}},
          {"x: 'List[\"a b\"]'\n", {}},
          {"x: b'a b'\n", {}},
          {"x: 'a' 'b c'\n", {f722(1, 4, "'ab c'")}},
          {"x: \"it's\"\n", {f722(1, 4, "\"it's\"")}},
          {"x: 'a\\tb'\n", {f722(1, 4, "'a\\tb'")}},
          {"x: 'a\\\\b \"\\''\n", {f722(1, 4, "'a\\\\b \"\\''")}},
          {"x: '\\x7f\\x1bé x'\n", {f722(1, 4, "'\\x7f\\x1bé x'")}},
          {"x: '\\ud800 x'\n", {f722(1, 4, "'\uFFFD x'")}},
          {"x: [lambda: 'a b', {'c d': 1}, f'{\"e f\"}']\n", {f722(1, 13, "'a b'"), f722(1, 21, "'c d'"), f722(1, 35, "'e f'")}},
          {"é: 'a b'\n", {f722(1, 4, "'a b'")}},
          {"def f(a: 'a b', /, b: 'c d', *c: 'e f', d: 'g h', **e: 'i j') -> 'k l': pass\n",
           {f722(1, 10, "'a b'"), f722(1, 23, "'c d'"), f722(1, 34, "'e f'"), f722(1, 44, "'g h'"),
            f722(1, 56, "'i j'"), f722(1, 66, "'k l'")}},
          {"async def f(a: 'a b'): pass\n", {f722(1, 16, "'a b'")}},
          // Not annotations: defaults, decorators, other expressions.
          {"@d('a b')\ndef f(a='a b') -> None: x = 'a b'\n", {}},
          {"lambda a='a b': 'c d'\n", {}},
      },
      "F722");
}

}  // namespace
}  // namespace qm::test
