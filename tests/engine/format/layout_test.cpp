/*
 * Checks normalize_layout, through layout_of, against tables of input and expected output, where
 * an output is either the normalised text or an outcome message in angle brackets. expect_cases
 * runs a table under one grammar minor version and checks that each output normalises to itself.
 * The tables cover operator spacing, commas, lines kept byte for byte, line ends and white space,
 * and the syntax of each tier. The Layout tests run them in-process. The LayoutDifferential tests
 * pass the same pairs to each tier's interpreter through expect_interpreter_accepts, with
 * same_lines set.
 */
#include "engine/format/layout.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "format_test_support.hpp"

namespace qm {
namespace {

using test::layout_of;
using test::MinorVersion;

// An output that begins with "<" is an outcome message; expect_interpreter_accepts skips such
// pairs, so they are checked here only.
struct Case {
  const char* input;
  const char* output;
};

// The MinorVersion guard restores the previous grammar version when this returns. The second pass
// fails when an output would be changed again, which is not the same as the output being wrong.
void expect_cases(std::uint32_t minor, const std::vector<Case>& cases) {
  MinorVersion version(minor);
  for (const Case& c : cases) {
    EXPECT_EQ(layout_of(c.input), c.output) << "3." << minor << " input: " << c.input;
    // A normalised text is a fixed point.
    EXPECT_EQ(layout_of(c.output), c.output) << "3." << minor << " second pass of: " << c.input;
  }
}

// Operators that the tree confirms get one space on each side; the same
// characters in other roles keep their spacing.
const std::vector<Case> OPERATORS = {
    {"x=1\n", "x = 1\n"},
    {"x=y=1\n", "x = y = 1\n"},
    {"x+=1\n", "x += 1\n"},
    {"x-=1;x*=2;x/=3;x//=4;x%=5;x**=6;x@=m;x&=1;x|=1;x^=1;x<<=1;x>>=1\n",
     "x -= 1;x *= 2;x /= 3;x //= 4;x %= 5;x **= 6;x @= m;x &= 1;x |= 1;x ^= 1;x <<= 1;x >>= 1\n"},
    {"x: int=5\n", "x: int = 5\n"},
    {"x:int\n", "x:int\n"},
    {"y=(n:=f())\n", "y = (n := f())\n"},
    {"a+b-c*d/e//f%g@h**i\n", "a + b - c * d / e // f % g @ h ** i\n"},
    {"a<<b>>c|d^e&f\n", "a << b >> c | d ^ e & f\n"},
    {"a<b<=c>d>=e==f!=g\n", "a < b <= c > d >= e == f != g\n"},
    {"a is  not b\n", "a is not b\n"},
    {"a  not  in b\n", "a not in b\n"},
    {"a in b\n", "a in b\n"},
    {"a+-b\n", "a + -b\n"},
    {"2**8\n", "2 ** 8\n"},
    {"a**-b\n", "a ** -b\n"},
    {"x = -1\n", "x = -1\n"},
    {"~a+ +b\n", "~a + +b\n"},
    {"(a)+(b)\n", "(a) + (b)\n"},
    {"x\t=\t1\n", "x = 1\n"},
    {"a  and  b\n", "a  and  b\n"},
    {"not  x\n", "not  x\n"},
    {"f(a=1)\n", "f(a=1)\n"},
    {"f(*a,**k)\n", "f(*a, **k)\n"},
    {"[*a,*b]\n", "[*a, *b]\n"},
    {"def f(a=1) -> int:\n    pass\n", "def f(a=1) -> int:\n    pass\n"},
    {"def f(a:int=1,*,b=2,**k)->int: return a+b\n", "def f(a:int=1, *, b=2, **k)->int: return a + b\n"},
    {"def f(a, /, b): pass\n", "def f(a, /, b): pass\n"},
    {"a[1:2]\n", "a[1:2]\n"},
    {"a[x+1:y*2:-1]\n", "a[x + 1:y * 2:-1]\n"},
    {"lambda:0\n", "lambda:0\n"},
    {"lambda x:x+1\n", "lambda x:x + 1\n"},
    {"f(lambda x=1+2: x)\n", "f(lambda x=1 + 2: x)\n"},
    {"{'a':1}\n", "{'a':1}\n"},
    {"{**a,'b':c+1}\n", "{**a, 'b':c + 1}\n"},
    {"@decorator(a+b)\ndef f(): pass\n", "@decorator(a + b)\ndef f(): pass\n"},
    {"@a@b\ndef f(): pass\n", "@a @ b\ndef f(): pass\n"},
    {"[x*2 for x in y if x%2==0]\n", "[x * 2 for x in y if x % 2 == 0]\n"},
    {"{k:v+1 for k,v in d}\n", "{k:v + 1 for k, v in d}\n"},
    {"(x for x in y if x in z)\n", "(x for x in y if x in z)\n"},
    {"x if a==b else y\n", "x if a == b else y\n"},
    {"print(a,b,sep='')\n", "print(a, b, sep='')\n"},
    {"class C(A,metaclass=M): pass\n", "class C(A, metaclass=M): pass\n"},
    {"assert x==1,'msg'\n", "assert x == 1, 'msg'\n"},
    {"raise E(a+b) from c\n", "raise E(a + b) from c\n"},
    {"del a[i+1],b\n", "del a[i + 1], b\n"},
    {"for i in range(n-1): pass\n", "for i in range(n - 1): pass\n"},
    {"with open(a+b) as f,g: pass\n", "with open(a + b) as f, g: pass\n"},
    {"async def f():\n    await g(a+b)\n", "async def f():\n    await g(a + b)\n"},
    {"def g():\n    yield a+b\n", "def g():\n    yield a + b\n"},
    {"import a,b\nfrom c import d,e\nglobal_ = 1\n", "import a, b\nfrom c import d, e\nglobal_ = 1\n"},
    {"x = 1if y else 2\n", "x = 1if y else 2\n"},
};

// Commas: none before, one after unless a closing bracket follows.
const std::vector<Case> COMMAS = {
    {"f(a,b)\n", "f(a, b)\n"},
    {"f(a , b)\n", "f(a, b)\n"},
    {"(1 ,)\n", "(1,)\n"},
    {"[1, ]\n", "[1,]\n"},
    {"{1,}\n", "{1,}\n"},
    {"a ,b = 1 ,2\n", "a, b = 1, 2\n"},
    {"f(a,\n  b)\n", "f(a,\n  b)\n"},
};

// Lines that come out byte for byte, trailing white space included.
const std::vector<Case> PROTECTED = {
    {"x=1  # note  \n", "x=1  # note  \n"},
    {"x = '''a=1  \nb=2  \n'''+y  \n", "x = '''a=1  \nb=2  \n'''+y  \n"},
    {"x=f'{a+b}'  \n", "x=f'{a+b}'  \n"},
    {"x=f'''{a+b}\n{c+d}'''  \n", "x=f'''{a+b}\n{c+d}'''  \n"},
    {"x = 1+ \\\n  2+3  \ny=1\n", "x = 1+ \\\n  2+3  \ny = 1\n"},
    {"x=1  # a \\\ny=2\nz=3\n", "x=1  # a \\\ny=2\nz = 3\n"},
    {"# fmt: off\nx=1  \ny=2\n# fmt: on\nz=3\n", "# fmt: off\nx=1  \ny=2\n# fmt: on\nz = 3\n"},
    {"x=1\n# fmt: off\ny=2\n", "x = 1\n# fmt: off\ny=2\n"},
    {"x=1  # fmt: skip\ny=2\n", "x=1  # fmt: skip\ny = 2\n"},
    {"x=1  # fmt: on\ny=2\n", "x=1  # fmt: on\ny = 2\n"},
    {"x=(1,  # c\n   2)\n", "x=(1,  # c\n   2)\n"},
};

// Line ends, white space, indentation and text forms.
const std::vector<Case> TEXT_FORMS = {
    {"", ""},
    {"   ", ""},
    {"\n\n", "\n\n"},
    {"x=1", "x = 1\n"},
    {"x=1\r\ny=2", "x = 1\r\ny = 2\r\n"},
    {"x=1\ry=2\r", "x = 1\ry = 2\r"},
    {"x=1\r\ny=2\nz=3", "x = 1\r\ny = 2\nz = 3\r\n"},
    {"x = 1   \n\t\n", "x = 1\n\n"},
    {"if x:\n\ty=1\n", "if x:\n\ty = 1\n"},
    {"if x:\n    y=(1 +\n         2)\n", "if x:\n    y = (1 +\n         2)\n"},
    {"x = (1 +\n     2)\n", "x = (1 +\n     2)\n"},
    {"x =\f1\n", "x =\f1\n"},
    {"\u00e9t\u00e9=\u00e0+1  \n", "\u00e9t\u00e9 = \u00e0 + 1\n"},
    {"s='\u4e2d\u6587'+'\U0001F600',x\n", "s = '\u4e2d\u6587' + '\U0001F600', x\n"},
    {"x=1 \f\n", "x = 1 \f\n"},
    // A line of blanks after a lone "\r" keeps its blanks: emptied before a
    // "\n", it would join the two into one "\r\n", a line fewer; before a
    // "\r" or a "\r\n", the interpreter's tokenize module would refuse the
    // text. After other terminators, and at the end of the text, it is
    // emptied.
    {"import sys\r \nx=1\n", "import sys\r \nx = 1\n"},
    {"x=1\r\t\n\r \t\ny=2\n", "x = 1\r\t\n\r \t\ny = 2\n"},
    {"x=1\r  \r\ny=2\r  \r", "x = 1\r  \r\ny = 2\r  \r"},
    {"x = 1\r \r", "x = 1\r \r"},
    {"if x:\r    y=1\r  \t\r    z=2\r", "if x:\r    y = 1\r  \t\r    z = 2\r"},
    {"x=(1,\r  \r2)\r", "x = (1,\r  \r2)\r"},
    {"x=1\r \r\r\n", "x = 1\r \r\r\n"},
    {"x=1\n  \ry=2\r\n \n", "x = 1\n\ry = 2\r\n\n"},
    {"x=1\r  ", "x = 1\r"},
};

// Syntax of every tier: type parameters and type statements, match patterns,
// except*, and (3.14) t-strings and except without brackets.
const std::vector<Case> TIER_12 = {
    {"type A[T:int=1]=list[T]|None\n", "<failed line 1: invalid syntax>"},
    // The "=" of a type statement is no assignment of the tree: it keeps its spacing.
    {"type A[T:int]=list[T]|None\n", "type A[T:int]=list[T] | None\n"},
    {"def f[T:(int,str),*Ts,**P](x:T)->T: return x\n", "def f[T:(int, str), *Ts, **P](x:T)->T: return x\n"},
    {"class C[T](Base[T],x=1): pass\n", "class C[T](Base[T], x=1): pass\n"},
    {"match p:\n    case [1,*rest] if rest==[]:\n        pass\n    case {'k':a,**kw}|C(a,b=kw):\n        pass\n"
     "    case -1|1+2j|a.b:\n        pass\n",
     "match p:\n    case [1, *rest] if rest == []:\n        pass\n    case {'k':a, **kw}|C(a, b=kw):\n        pass\n"
     "    case -1|1 + 2j|a.b:\n        pass\n"},
    {"try:\n    pass\nexcept* (A,B) as e:\n    x=e\n", "try:\n    pass\nexcept* (A, B) as e:\n    x = e\n"},
    {"f'{a!r:>{w+1}}'+b\n", "f'{a!r:>{w+1}}'+b\n"},
    {"x = 1  # type: ignore\n", "x = 1  # type: ignore\n"},
};

// Type parameter defaults: the first TIER_12 case shows them failing as invalid syntax at 3.12, so
// these rows run only under 13 and 14.
const std::vector<Case> TIER_13 = {
    {"type A[T:int=int,*Ts=*tuple[int],**P=[int]]=list[T]|None\n",
     "type A[T:int=int, *Ts=*tuple[int], **P=[int]]=list[T] | None\n"},
    {"def f[T=int](x=1+1): pass\n", "def f[T=int](x=1 + 1): pass\n"},
};

// T-strings and except lists without brackets. T-string lines keep their bytes, as f-string lines
// do in PROTECTED; only the 3.14 tier runs this table.
const std::vector<Case> TIER_14 = {
    {"x=t'{a+b}'+y\n", "x=t'{a+b}'+y\n"},
    {"x=t'''{a!r:{w}}\n{b}'''\n", "x=t'''{a!r:{w}}\n{b}'''\n"},
    {"try:\n    pass\nexcept A,B:\n    x=1\n", "try:\n    pass\nexcept A, B:\n    x = 1\n"},
    {"try:\n    pass\nexcept* A,B:\n    x=1\n", "try:\n    pass\nexcept* A, B:\n    x = 1\n"},
    {"type A[T=int]=T|None\n", "type A[T=int]=T | None\n"},
};

TEST(Layout, Operators) { expect_cases(12, OPERATORS); }
TEST(Layout, Commas) { expect_cases(12, COMMAS); }
TEST(Layout, ProtectedLines) { expect_cases(12, PROTECTED); }
TEST(Layout, TextForms) { expect_cases(12, TEXT_FORMS); }
TEST(Layout, Tier312Syntax) { expect_cases(12, TIER_12); }
// Running OPERATORS again under 13 and 14 checks that operator spacing does not depend on the
// grammar version.
TEST(Layout, Tier313Syntax) {
  expect_cases(13, TIER_13);
  expect_cases(13, OPERATORS);
}
TEST(Layout, Tier314Syntax) {
  expect_cases(14, TIER_14);
  expect_cases(14, OPERATORS);
}

// The layout pass parses before anything else: its errors pass through.
TEST(Layout, Outcomes) {
  // Each check here compares the whole message text, so any change in the parser's wording breaks
  // these cases.
  MinorVersion version(12);
  // The explicit length 7 keeps the embedded NUL; building from a plain literal would stop at it.
  // The next case shows that the null-byte refusal wins over the unclosed bracket after it.
  EXPECT_EQ(layout_of(std::string("x = 1\0\n", 7)), "<refused: source code string cannot contain null bytes>");
  EXPECT_EQ(layout_of(std::string("x = (\n\0", 7)), "<refused: source code string cannot contain null bytes>");
  EXPECT_EQ(layout_of("x = 1\ny = (\n"), "<failed line 2: '(' was never closed>");
  EXPECT_EQ(layout_of("x=1\r\n  y=2\r\n"), "<failed line 2: unexpected indent>");
  EXPECT_EQ(layout_of("x = 'abc\n"), "<failed line 1: unterminated string literal (detected at line 1)>");
}

// The tables' outputs, checked by each tier's interpreter.
void expect_interpreter_agrees(std::uint32_t minor, const std::vector<const std::vector<Case>*>& tables) {
  // These are string_views into the namespace-level tables, which outlive the call, so the views
  // stay valid while the bundles are written.
  std::vector<std::pair<std::string_view, std::string_view>> pairs;
  for (const auto* table : tables) {
    for (const Case& c : *table) pairs.emplace_back(c.input, c.output);
  }
  // same_lines is true here, so the checker also requires every node to stay on its input's lines;
  // the format_source tables call without it.
  test::expect_interpreter_accepts(minor, "format_tables", pairs, true);
}

// Only the 3.12 tier checks COMMAS, PROTECTED and TEXT_FORMS. TIER_12's failure row is skipped,
// since its output begins with "<".
TEST(LayoutDifferential, Tier312) {
  expect_interpreter_agrees(12, {&OPERATORS, &COMMAS, &PROTECTED, &TEXT_FORMS, &TIER_12});
}
// Later interpreters check the earlier tiers' syntax tables together with their own.
TEST(LayoutDifferential, Tier313) { expect_interpreter_agrees(13, {&OPERATORS, &TIER_12, &TIER_13}); }
TEST(LayoutDifferential, Tier314) { expect_interpreter_agrees(14, {&OPERATORS, &TIER_12, &TIER_13, &TIER_14}); }

}  // namespace
}  // namespace qm
