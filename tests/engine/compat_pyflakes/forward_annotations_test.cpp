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
          // White space as compile(text, '<string>', 'eval') reads it: nothing
          // is trimmed; leading spaces or tabs indent; Python white space and
          // line ends may follow the expression, but not a last line of blanks
          // without a line end (an indent again), unless a backslash outside a
          // comment continues the line before it.
          {"x: ' int '\n", {f722(1, 4, "' int '")}},
          {"x: ' int'\n", {f722(1, 4, "' int'")}},
          {"x: '\\tint'\n", {f722(1, 4, "'\\tint'")}},
          {"x: '\\n int'\n", {f722(1, 4, "'\\n int'")}},
          {"x: 'int \\t\\x0c'\n", {}},
          {"x: 'int\\n'\n", {}},
          {"x: 'int\\r\\n'\n", {}},
          {"x: 'int\\n \\n\\n'\n", {}},
          {"x: 'int\\n  # c'\n", {}},
          {"x: '\\nint'\n", {}},
          {"x: '\\r\\nint'\n", {}},
          {"x: '\\x0cint'\n", {}},
          {"x: ' \\nint'\n", {}},
          {"x: 'int\\n '\n", {f722(1, 4, "'int\\n '")}},
          {"x: 'int\\r\\n\\t'\n", {f722(1, 4, "'int\\r\\n\\t'")}},
          {"x: 'int\\r '\n", {f722(1, 4, "'int\\r '")}},
          {"x: 'int\\n\\x0c '\n", {f722(1, 4, "'int\\n\\x0c '")}},
          {"x: 'int\\n \\x0c'\n", {}},
          {"x: 'int \\\\\\n '\n", {}},
          {"x: 'int # c\\\\\\n '\n", {f722(1, 4, "'int # c\\\\\\n '")}},
          {"x: '(int\\n )'\n", {}},
          {"x: 'int\\xa0'\n", {f722(1, 4, "'int\u00a0'")}},
          {"x: '\\u2003int\\u3000'\n", {f722(1, 4, "'\u2003int\u3000'")}},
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
