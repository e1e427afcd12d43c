// The token list made from the parser's table (tokenize_from_table) is the
// list the lexer makes of the same text, token for token (see
// sink_comparison.hpp), on texts whose layout tokens, columns and texts the
// table does not hold as the list has them; the standard libraries and
// generated texts are compared in stdlib/table_locs_test.cpp and
// sinks_agree_test.cpp.

#include <gtest/gtest.h>

#include <string>

#include "../sink_comparison.hpp"
#include "lexer/lexer.hpp"

namespace qm {
namespace {

TEST(ListFromTable, OddTexts) {
  const std::string cases[] = {
      "",
      "\n",
      "x = 1\n",
      // Line ends of every form, in brackets and out, and a text ending in each.
      "x = 1\r\ny = (2,\r\n 3)\r\n",
      "x = 1\ry = (2,\r 3)\r\r# c\r",
      "x = (1,\r\n\r\n2)\r",
      "x = '''a\rb\r\nc'''\ny = f'''{a}\r{b}\r'''\n",
      // Tabs, form feeds and blanks around tokens and on blank lines.
      "if x:\n\ty = 1\n\t\n\f\n  \n\tz = 2\n",
      "\fx = 1\n  \f  \nif y:\n \f   z\n",
      "x = 1   \n   \n\t\n",
      // Continuation lines, in the indentation and after tokens, of each form.
      "x = 1 + \\\n    2\nif a:\n    b = \\\r\n   3\n  \\\n\n    c\n",
      "if a:\n  \\\nb\n",
      "x = [1, \\\r 2]\n",
      // F-strings and t-strings nested, with format specifiers, doubled braces,
      // line breaks in fields and empty pieces.
      "x = f'{a!r:>{w}} {{b}} {c:{d}.{e}}'\n",
      "x = f\"{f'{g:{h}}'}\" + f'{x=}' + f'{y:}' + f'{z!s:}'\n",
      "x = f'''{\na\n# c\n:{b}\n}'''\n",
      "x = f'{a:{b}}{{' + t'{c}}}{d:x}' + t'''\n{e}\n'''\n",
      "x = f'a\\N{DASH}b{c}\\{d}'\n",
      "x = rf'{a}\\{b}' + fr'{{}}' + f'{a:{{b}}}'\n",
      "x = f'{a:\n}'\n",
      // Non-ASCII names, strings and comments; wide characters before tokens.
      "é = 'ü€𝄞' # ß\nnaïve = é + 1  # 𝄞 x\ns = f'{é}€{naïve:{é}}'\n",
      "x = '€'; y = (\n  '𝄞',\n  é)\n",
      // Comments in brackets, alone on lines, at the end without a line break.
      "x = (  # a\n  1,  # b\n  # c\n)  # d\n",
      "if a:\n    b\n    # c\n# d\n\n",
      "x = 1  # c",
      "# only a comment",
      "if a:\n    b\n    # c",
      // Brackets across lines and blank lines inside them.
      "x = [\n\n  1,\n\n]\ny = {\n  'a': (\n    2\n  )\n}\n",
      // A missing final line break after each kind of last line.
      "x = 1",
      "if a:\n    b = 2",
      "if a:\n    b = 2\n   ",
      "x = '''a\nb'''",
      "x = f'{a}'",
      "   ",
      "\\\nx = 1\n",
      // Dedents at the end and before a line.
      "if a:\n  if b:\n    c\nd\n",
      "if a:\n  if b:\n    c\n",
      "class A:\n  def f(self):\n    return 1\n\n\n  x = 2\n",
      // Texts the parser's lexer refuses: no list is made of them.
      "x = (\n",
      "x = 'abc\n",
      "x = f'{a\n",
      "x = )\n",
      "x = a$\x01\n",
      "x = 01\n",
  };
  constexpr GrammarTier kTiers[] = {GrammarTier::Py312, GrammarTier::Py313, GrammarTier::Py314};
  for (const std::string& s : cases) {
    for (GrammarTier tier : kTiers) {
      EXPECT_EQ(list_from_table_disagreement(s, tier), "") << "«" << s << "» tier " << static_cast<int>(tier);
    }
  }
}

}  // namespace
}  // namespace qm
