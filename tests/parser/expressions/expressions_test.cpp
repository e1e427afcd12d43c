// Expressions, targets, calls, subscripts, displays, comprehensions and
// parameters against the reference interpreters: each snippet must get the
// interpreter's tree (ast.dump, 3.12 form) or be refused with the interpreter's
// message, line and column, at every tier. The snippets are the rare forms and
// error cases that the standard-library corpora reach seldom or never.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../snippet_answers.hpp"
#include "support/grammar_version.hpp"
#include "parser/grammar/parse.hpp"

namespace {

// Valid forms: the tree must be the interpreter's.
const char* const TREES[] = {
    "a or b or c", "a and b or c and d", "not not a", "not a == b", "a < b < c", "a is not b",
    "a not in b", "a - b - c", "a + b * c - d", "a | b ^ c & d << e + f * g", "x = a + b * c",
    "f = lambda: 0", "x if y else z if w else v", "lambda: a if b else c", "(y := a if b else c)",
    "(y := lambda: 0)", "-x ** 2", "2 ** -1", "a ** b ** c", "-1", "~~x", "await x ** 2",
    "await f(x).y", "a.b(c)[d]", "match, case, type, _ = 1, 2, 3, 4", "True.x", "1 .real",
    "a, b", "a,", "*a, b", "x = yield", "x = yield a, b", "x = yield from a", "x = yield *a, b",
    "{a, b,}", "{a, *b}", "{a for a in b}", "f()", "f(a, )", "f(*a, b)", "f(a=1, *b)",
    "f(**k, a=1)", "f(x for x in y)", "f(match=1)", "x[a, b]", "x[a,]", "x[a]", "x[:]",
    "x[::2]", "x[a:]", "x[*a]", "x[*a, b]", "x[a:=1]", "x[1:2, ::3]", "x[a:b:c]", "()", "(x)",
    "(x,)", "(*a,)", "(yield)", "(yield x)", "(x := 1)", "(x for x in y)",
    "[x for x in y if a if b]", "[x for x in y for z in x]", "[x async for x in y]",
    "[x for x in a or b and c]", "[x for x in not a]", "[1, 2,]", "[]", "{}", "{**a, 'k': 1}",
    "{'k': 1, **a}", "{a: b for a, b in c}", "for (a, [b, *c]) in x: pass",
    "for a, in x: pass", "for a, b.c, d[0] in x: pass", "for *a, b in x: pass",
    "del a, (b, c), [d], e.f, g[0]", "a, *b = c", "[a, b] = c = d", "x.y = 1",
    "lambda a, b=1, *c, d, **e: 0", "lambda *, a: 0", "lambda a, /, b: 0", "lambda *a, **k: 0",
    "def f(a, b=1, /, c=2, *, d, e=3, **k): pass", "def f(a=1, *, b): pass", "def f(a, b,): pass", "def f(a: int = 1): pass",
    "def f(*args: *Ts): pass", "def f(a, *, b: int=2, **c: str) -> None: pass",
    "f(a)(b)(c)", "a[b][c].d.e()", "x = not a and b or c if d else e",
    "a if b else lambda: c", "print(*args, sep='', **kw)", "f(a, b=c, *d, **e)",
    "{1: 2, **{3: 4}, 5: 6}", "{*a, *b}", "[*a, *b]", "x = *a, *b", "[a *b]", "x[*a or b]", "x[*a if b else c, *d]", "x[*lambda: 0]", "x = print", "print >>f, x", "[i := 0 for i in x]", "x = *a", "{(a := 1): 2}",
    "a[b:c, d:e:f, ...]", "a[()]", "a[(1, 2)]", "(a)(b)", "((a))", "((a), (b))",
    "z = (yield)", "x = 1 if 2 else 3", "a = b if c else(d)", "x = [i for i in range(3)][0]",
    "f(x for x in y)(z)", "not -a ** ~b", "a < (b < c)", "a == b != c <= d >= e is f in g",
    "a if not b else c", "lambda: (yield)", "[(x, y) for x in a if x for y in b if y]",
    "{k: v for k, v in d.items() if k}", "{x: y for x in a for y in b}", "a.b.c.d = 1",
    "x[1:2][3:4] = y", "(a, b), c = d", "[(a, b), [c]] = d", "[*a] = b",
    "\xc3\xa9t\xc3\xa9 = 1", "\xef\xac\x81 = 1", "(\xef\xac\x81 := 2)", "f(\xef\xac\x81=3)",
    // Parenthesised forms beside the common one (one expression, then ")"),
    // and names taken straight from the source or normalised.
    "((a)).b.c", "((a))[0](1)", "((a)) ** -(b)", "(a) ** 2 ** (b)", "((a) + (b)) * c", "(-(-a))",
    "(not (a))", "(lambda: (a))", "((a) if (b) else (c))", "((a), *b)", "((a) for a in b)", "((yield))",
    "(await (a)).b", "((a) < (b) < (c))", "(((a)),)", "(a.\xef\xac\x81).\xef\xac\x81",
    "x = some_name_longer_than_inline.another_name_longer_than_inline",
    "s = '''a\rb'''; x = y.\xef\xac\x81.z",
};

// Refused forms: message, line and column must be the interpreter's.
const char* const ERRORS[] = {
    "f(a b)", "a b", "f(print x)", "[exec y]", "print 'hello'", "print x, y", "exec code in ns",
"f(match x)", "f(mat2 x)",
    "f(x 'text')", "if x = 1:\n  pass", "if x.y = 1:\n  pass", "if f() = 1:\n  pass",
    "if a.b := 1:\n  pass", "if True := 1:\n  pass", "x = a if b",
    "x = a if b: c", "x[1 2]", "if = 1", "x = class", "{a b}", "{a for a in b",
    "{*a: 1}", "{0: 1, a := 1: 2}", "{0: 1, b}", 
    "[x for x in lambda: y]", "[x for x in y if a else b]", "f(a=1, b)", "f(**k, b)",
    "f(a=1, b c)", "f(x for x in y, 1)",
    "f(1, x for x in y)", "f(a=1, x for x in y)", "f(a.b=1)", 
    "f(if=1)", "x[*a:b]", "x[a:*b]", "for f() in x: pass", "for 1 in x: pass",
    "for None in x: pass", "for ... in x: pass", "for (a, f()) in x: pass", "del (a, b + c)",
    "del f()", "f() = 1", "a + 1 = 2", "(a, 1) = 2", "[a, *b()] = c", "x = lambda a",
    "lambda **k, a: 0", "def f(*): pass", "def f(*,): pass",
    "def f(*, **k): pass", "def f(**k, a): pass", "def f(**k, **j): pass", "def f(a=1, b): pass",
    "def f(a=1, /, b): pass", "def f(,): pass", "def f(a: *Ts): pass", "def f(*a=1): pass",
    "f(**)", "a.1", "a.if", "x = (", "x = )", "x = [1, 2", "not", "a and",
    "a <", "a is", "a @ b @= c", "await", "yield from", "x = 1 +", "(a, b c)", "[a, b c]", "{a, b c}",
    "{a: b c}", "f(a, b c)", "x[a b]", "a = (b c)", "(x := 1 := 2)", "{a := 1: 2}", "def f(a, /, b, /, c): pass", "def f(*a, *b): pass",
    "def f(**k, *a): pass", "def f(**k, /): pass", "def f(*, a, /): pass", "def f(*a, b, /): pass",
    "def f(/): pass", "def f(*, *b): pass", "def f(**k, *): pass", "lambda a, /, b, /: 0", "lambda *a, *b: 0",
    "lambda *, /: 0", "lambda /: 0", "def f(a, *, /): pass", "def f(a, /, /): pass", "def f(*, a, *, b): pass",
    "def f(**k=1): pass", "def f(a, *, **k): pass", "{x: 1, a := 1: 2}", "((a) := 1)",
    "(a.b := 1)", "f(a)(b c)", "a = 1 = 2",
    "x[::, 1 2]", "f(True 'x')", "f(None 'x')", "f(a 'x')", "f(x, True 'x')", "def f((a, b)): pass",
    "def f(a, (b, c)): pass", "lambda (a): 0", "lambda a, (b): 0", "lambda (a,): 0", "(**a)", "(**a, b)",
    "f(*)", "f(* *a)", "x[*]", "f(a, *)", "f(*, a)", "[*]", "{*}", "(*)", "(*, a)", "x[*:1]", "x[a, *]",
    "x = a if b ** > 2 else c", "x = a if b else", "x = a if b else pass", "f(a if b else)",
    "x = a if b else *c", "x = (a if b else )", "x = a if b else -", "x = a if b else c +", "x = a if b[] else c", "x = a if b or else c", "x = *", "a, * = b", "[* lambda: 0]", "[a b[]]", "f(info[], 0)", "f(a <, b c)", "f(a + , b c)", "(a if b c)", "[a b if c]", "[a b.]",
    "f(a.b c(d e))", "{1:, 2: 3}", "{1: 2, 3:}", "f(a=)", "f(a=, b)", "f(*a=1)", "f(**a=1)", "f(a, **b=1)", "[*a for a in b]", "{*a for a in b}", "(*a for a in b)", "f(*a for a in b)", "x[a, *b:c]",
    "[x for x y]", "x = {1: }",
    "((a) b)", "((a)", "((a),", "(- )", "((a).)", "(a.if)", "((a) **)", "(-a := 1)",
    "((a) for)", "x = a.b.c.if.d", "a.b.c.d.",
};

// Refused by both, with a message or position that differs on purpose: the
// grammar rules state these placements and wordings explicitly. Only the
// refusal itself is compared.
struct Known {
  // The snippet that is sent both to the interpreter and to this parser.
  const char* src;
  // The reason the placement or wording differs on purpose. check_tier compares only the fact of
  // refusal.
  const char* why;
};
// These entries are appended after TREES and ERRORS, and check_tier recognises them only by that
// index range.
const Known DELIBERATE[] = {
    {"if (a) = 1:\n  pass", "the misplaced-'=' check skips a left side that starts with '('"},
    {"(*a)", "the starred-alone error stands at the ')'"},
    {"f(a, b=1, c, **k, d)", "the last offending positional argument chooses the wording"},
    {"f(**k, *a)", "the unpacking-order error stands at the token before the '*'"},
    {"f(True=1)", "a keyword constant before '=' gets the 'cannot contain assignment' wording"},
    {"lambda *: 0", "the bare-'*' error stands at the '*'"},
};

// Puts all snippets in one batch in a fixed order (TREES, then ERRORS, then DELIBERATE), asks the
// interpreter once, and compares by index. With T trees and E errors, index i < T must match a
// tree, T ≤ i < T+E must match the exact refusal, and i ≥ T+E need only be refused.
void check_tier(unsigned minor) {
  std::vector<std::string> snippets;
  for (const char* s : TREES) snippets.emplace_back(s);
  for (const char* s : ERRORS) snippets.emplace_back(s);
  for (const Known& k : DELIBERATE) snippets.emplace_back(k.src);
  // Answers line up by index with snippets. A tree starts with "OK\t", a refusal with "ERR\t", and
  // "GAVEUP" means the interpreter gave no answer.
  const auto expected = qm::testing::interpreter_answers(minor, snippets, "expressions_snippets");
  // Every later index lookup assumes one answer per snippet. A short answer list would misalign or
  // overrun, so the test stops here.
  ASSERT_EQ(expected.size(), snippets.size()) << "the interpreter's oracle did not answer for every snippet";
  // Our parser is run at the grammar tier that matches this minor version, so both sides answer
  // for the same version.
  const qm::GrammarTier tier = qm::tier_for_minor(minor);
  std::size_t trees = 0;
  for (std::size_t i = 0; i < snippets.size(); ++i) {
    // A snippet the interpreter gave up on is neither compared nor counted.
    if (expected[i] == "GAVEUP") continue;
    const bool want_tree = i < std::size(TREES);
    // Catches a table entry in the wrong list, such as a TREES snippet the interpreter refuses or
    // an ERRORS one it accepts. The comparison below still runs.
    EXPECT_EQ(expected[i].starts_with("OK\t"), want_tree) << "the table misfiles: " << snippets[i];
    const std::string got = qm::testing::our_answer(snippets[i], tier);
    // For DELIBERATE snippets only the "ERR\t" prefix is required, since their message or position
    // differs on purpose.
    if (i >= std::size(TREES) + std::size(ERRORS)) {
      EXPECT_TRUE(got.starts_with("ERR\t")) << "snippet: " << snippets[i] << "\n  ours: " << got;
      continue;
    }
    // The streamed message prints both answers on separate labelled lines for the snippet that
    // failed.
    EXPECT_TRUE(got == expected[i]) << "snippet: " << snippets[i] << "\n  ours: " << got
                                    << "\n  interpreter: " << expected[i];
    // want_tree adds 1 only for TREES snippets that reached the comparison.
    trees += want_tree;
  }
  // This holds only if no TREES snippet got GAVEUP. If the interpreter gave up on one valid form
  // at a tier, the count is one short and that tier fails.
  EXPECT_EQ(trees, std::size(TREES));
}

// Each test runs the whole table at one minor version, so a failure names the tier it belongs to.
TEST(ExpressionsAgainstInterpreter, Python312) { check_tier(12); }
TEST(ExpressionsAgainstInterpreter, Python313) { check_tier(13); }
TEST(ExpressionsAgainstInterpreter, Python314) { check_tier(14); }

}  // namespace
