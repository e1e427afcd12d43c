// The correctness checks QK101 and QK103 to QK107 over small programs at every
// grammar tier that accepts them, positions included. Each case names its
// findings by the code and the text each one is anchored at (its first
// occurrence in the program).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check_support.hpp"
#include "parser/grammar/parser.hpp"
#include "support/stack_thread.hpp"

namespace qm {
namespace {

using test::Case;

// Each case runs through findings_of at its grammar tier, which returns sorted, deduplicated "CODE
// line:col" strings or a parse or compile error string. A case's trailing tier marks syntax that
// needs at least that tier.
void run_cases(const std::vector<Case>& cases) {
  test::run_tier_cases(
      cases, [](const std::string& source, GrammarTier tier) { return test::findings_of(source, tier); });
}

TEST(CorrectnessChecks, MutableDefaults) {
  // List, dict and set displays and comprehensions are flagged, and so is a tuple holding one,
  // which is anchored at the whole tuple. Calls such as list(), immutable tuples, generator
  // expressions, None and names are not flagged.
  run_cases({
      {"def f(a=[], *, b={}, c=(1, [2])): ...", {{"QK101", "[]"}, {"QK101", "{}"}, {"QK101", "(1, [2])"}}},
      {"def f(a=(1, 2), b=list(), c=(), d=((),), e=(x for x in y), f=None, g=x): ...", {}},
      {"lambda x=set(): x", {}},
      {"lambda x={1}: x", {{"QK101", "{1}"}}},
      {"y = lambda *, x=[1]: x", {{"QK101", "[1]"}}},
      // A lambda in a default is examined as its own lambda.
      {"def f(a=lambda b=[]: b): ...", {{"QK101", "[]"}}},
      {"async def f(*, a=[x for x in y], b, c={k: v for k, v in z}, d={*s}): ...",
       {{"QK101", "[x for"}, {"QK101", "{k: v"}, {"QK101", "{*s}"}}},
      {"def f(a, /, b={**d}): ...", {{"QK101", "{**d}"}}},
      {"class C:\n    def m(self, a={}):\n        def g(b=[]): ...", {{"QK101", "{}"}, {"QK101", "[]"}}},
      {"@d(lambda a=[]: a)\ndef f(): ...", {{"QK101", "[]"}}},
      {"def f[T](a=[]) -> T: ...", {{"QK101", "[]"}}},
      // A type parameter's default is not a parameter default.
      {"def f[T=[]](a=[1]): ...", {{"QK101", "[1]"}}, GrammarTier::Py313},
  });
}

TEST(CorrectnessChecks, IdentityWithLiterals) {
  // Number, string, bytes and tuple literals are flagged, including a single sign before a number.
  // None, True, Ellipsis, a doubled sign, a list display and an f-string are not. In a chain, the
  // finding anchors at the start of the whole comparison and needs the literal's own operator to
  // be "is" or "is not".
  run_cases({
      {"x is 1", {{"QK103", "x is 1"}}},
      {"x is 'a'", {{"QK103", "x is"}}},
      {"x is b''", {{"QK103", "x is"}}},
      {"x is ()", {{"QK103", "x is"}}},
      {"x is not (1,)", {{"QK103", "x is"}}},
      {"x is -1", {{"QK103", "x is"}}},
      {"x is +1.5", {{"QK103", "x is"}}},
      {"x is 1j", {{"QK103", "x is"}}},
      {"1 is not x", {{"QK103", "1 is"}}},
      {"x is None", {}},
      {"x is True", {}},
      {"x is ...", {}},
      {"x is -y", {}},
      {"x is --1", {}},
      {"x is [1]", {}},
      {"x is f'a'", {}},
      {"x == 1", {}},
      {"x in (1, 2)", {}},
      {"a is 1 is 2", {{"QK103", "a is"}}},
      {"a < b is 1", {{"QK103", "a < b"}}},
      {"a is b == 1", {}},
      {"if (y := x is 1): pass", {{"QK103", "x is"}}},
      {"match x:\n    case {'k': 1} if x is 2: pass", {{"QK103", "x is"}}},
      {"f'{x is 1}'", {{"QK103", "x is"}}},
      {"f'{a:{x is 1}}'", {{"QK103", "x is"}}},
      {"t'{x is 1}'", {{"QK103", "x is"}}, GrammarTier::Py314},
      {"class C:\n    a = [x for x in y if x is 'a']\n    b = {k: k is 1 for k in y}",
       {{"QK103", "x is"}, {"QK103", "k is"}}},
      {"@d(x is 1)\ndef f(a: x is 1 = 0) -> (r is ()): pass", {{"QK103", "x is"}, {"QK103", "x is 1 ="}, {"QK103", "r is"}}},
      {"def f[T: x is 1](): pass", {{"QK103", "x is"}}},
      {"type A[T = x is 1] = y is 2", {{"QK103", "x is"}, {"QK103", "y is"}}, GrammarTier::Py313},
      {"class C[T](B, metaclass=m is 1): pass", {{"QK103", "m is"}}},
      {"with a is 1 as b: pass", {{"QK103", "a is"}}},
      {"del x[x is 1]", {{"QK103", "x is"}}},
  });
}

TEST(CorrectnessChecks, BareExcept) {
  // Only a handler with no type counts; except* and the Py314 unparenthesized type list are typed
  // handlers. The two nested findings need distinct anchor texts because both begin with
  // "except:".
  run_cases({
      {"try:\n    pass\nexcept:\n    pass", {{"QK104", "except:"}}},
      {"try:\n    pass\nexcept BaseException:\n    pass", {}},
      {"try:\n    pass\nexcept ValueError as e:\n    pass\nexcept:\n    pass", {{"QK104", "except:"}}},
      {"def f():\n    try:\n        pass\n    except:\n        try: pass\n        except: pass",
       {{"QK104", "except:\n"}, {"QK104", "except: pass"}}},
      {"try:\n    pass\nexcept* ValueError:\n    pass", {}},
      {"try:\n    pass\nexcept A, B:\n    pass", {}, GrammarTier::Py314},
  });
}

TEST(CorrectnessChecks, Unreachable) {
  // Only the first statement after a return, raise, break or continue is reported, as the first
  // case shows with y = 3 unflagged. This holds in every kind of block, and after a semicolon on
  // the same line.
  run_cases({
      {"def f():\n    return 1\n    x = 2\n    y = 3", {{"QK105", "x = 2"}}},
      {"def f():\n    x = 1\n    return x", {}},
      {"def f():\n    return", {}},
      {"raise E\nx = 1", {{"QK105", "x = 1"}}},
      {"def f():\n    if a:\n        return\n    b()", {}},
      {"for x in y:\n    break\n    continue\nelse:\n    pass", {{"QK105", "continue"}}},
      {"while x:\n    continue\n    f()", {{"QK105", "f()"}}},
      {"async def f():\n    async for x in y:\n        break\n        g()\n    async with a:\n        raise E\n"
       "        h()",
       {{"QK105", "g()"}, {"QK105", "h()"}}},
      {"try:\n    pass\nexcept E:\n    raise\n    f()", {{"QK105", "f()"}}},
      {"try:\n    pass\nexcept* E:\n    raise\n    f()", {{"QK105", "f()"}}},
      {"match x:\n    case 1:\n        raise E\n        f()\n    case _:\n        g()", {{"QK105", "f()"}}},
      {"with a:\n    raise E\n    f()", {{"QK105", "f()"}}},
      {"class C:\n    raise E\n    x = 1", {{"QK105", "x = 1"}}},
      {"if a:\n    pass\nelif b:\n    raise E\n    f()", {{"QK105", "f()"}}},
      {"try:\n    raise E\n    f()\nexcept E:\n    pass\nelse:\n    raise E\n    g()\nfinally:\n    raise E\n"
       "    h()",
       {{"QK105", "f()"}, {"QK105", "g()"}, {"QK105", "h()"}}},
      {"while x:\n    if a: break; f()", {{"QK105", "f()"}}},
  });
}

TEST(CorrectnessChecks, TupleAssertions) {
  // Only a nonempty tuple as the test is flagged, anchored at its opening parenthesis. An empty
  // tuple, a tuple with a starred element, a merely parenthesized name and a tuple used as the
  // message are not.
  run_cases({
      {"assert (x, 'message')", {{"QK106", "(x"}}},
      {"assert (a, b), 'm'", {{"QK106", "(a"}}},
      {"assert ()", {}},
      {"assert (*a,)", {}},
      {"assert (a, *b)", {}},
      {"assert (x)", {}},
      {"assert x, (1, 2)", {}},
      {"def f():\n    assert (x,)", {{"QK106", "(x"}}},
  });
}

TEST(CorrectnessChecks, LeavingFinally) {
  // Each finally encloses another, so the return sits inside both.
  const char* nested_finally =
      "def f():\n    try:\n        pass\n    finally:\n        try:\n            pass\n        finally:\n"
      "            return";
  // break and continue that stay inside a loop within the finally are fine, but those in that
  // loop's else leave it. A return anywhere in the finally counts unless it is inside a nested def
  // or class. The number 2 picks the second occurrence of the anchor text.
  run_cases({
      {"def f():\n    try:\n        pass\n    finally:\n        return", {{"QK107", "return"}}},
      {"for i in x:\n    try:\n        pass\n    finally:\n        for x in y:\n            break", {}},
      {"for i in x:\n    try:\n        pass\n    finally:\n        for x in y:\n            pass\n        else:\n"
       "            break",
       {{"QK107", "break"}}},
      {"for i in x:\n    try:\n        pass\n    finally:\n        while x:\n            continue\n        else:\n"
       "            continue",
       {{"QK107", "continue", 2}}},
      {"def f():\n    try:\n        pass\n    finally:\n        def g(): return 1\n        class C:\n"
       "            def m(self): return",
       {}},
      {"def f():\n    try:\n        pass\n    finally:\n        for x in y:\n            return", {{"QK107", "return"}}},
      {"while x:\n try: pass\n finally:\n  if a:\n   break\n  else:\n   continue\n  with c:\n   continue",
       {{"QK107", "break"}, {"QK107", "continue"}, {"QK107", "continue", 2}}},
      {"while x:\n try: pass\n finally:\n  match x:\n   case 1:\n    break", {{"QK107", "break"}}},
      {"while x:\n try: pass\n finally:\n  try: break\n  except E:\n   continue\n  else:\n   break\n"
       "  finally:\n   continue",
       {{"QK107", "break"}, {"QK107", "continue"}, {"QK107", "break", 2}, {"QK107", "continue", 2}}},
      {"while x:\n try: pass\n finally:\n  try: break\n  except* E:\n   pass\n  finally:\n   continue",
       {{"QK107", "break"}, {"QK107", "continue"}}},
      // The inner finally is walked as part of the outer one too; the two
      // findings at the return are one.
      {nested_finally, {{"QK107", "return"}}},
      {"def f():\n try: pass\n finally:\n  g = lambda: (yield)", {}},
      {"def f():\n try: pass\n finally:\n  return\n  x = 1", {{"QK107", "return"}, {"QK105", "x = 1"}}},
      {"async def f():\n try: pass\n finally:\n  async for x in y:\n   break\n  async with a:\n   return",
       {{"QK107", "return"}}},
  });
}

// Nested bodies and expressions are all reached: a finding in each kind of
// place that holds statements or expressions.
TEST(CorrectnessChecks, FindingsAnywhereInTheTree) {
  // Each case places findings in nested definitions, decorators, annotations, match guards, type
  // aliases, subscripts, call arguments, awaits and yields, so every kind of child is visited. A
  // duplicate key is anchored at its later occurrence.
  run_cases({
      {"class C(B, x=lambda a=[]: a):\n    @dec({1: a, 1: b})\n    def m(self) -> {1: a, 1: b}:\n"
       "        return [x for x in y if x is 1]",
       {{"QK101", "[]"}, {"QK102", "1: b})"}, {"QK102", "1: b}:"}, {"QK103", "x is"}}},
      {"match p:\n    case {1: a} if {2: a, 2: b}:\n        pass\n    case C(x=1) | [*_] if f(x is 1):\n"
       "        pass",
       {{"QK102", "2: b"}, {"QK103", "x is"}}},
      {"match p:\n    case {'k': [1, 2]}:\n        try: pass\n        except: pass", {{"QK104", "except"}}},
      {"type A = {1: a, 1: b}", {{"QK102", "1: b"}}},
      {"x: {1: a, 1: b} = y is 1", {{"QK102", "1: b"}, {"QK103", "y is"}}},
      {"a[{1: a, 1: b}:c is 1] += 1", {{"QK102", "1: b"}, {"QK103", "c is"}}},
      {"print(*(x is 1 for x in y), **{'a': 1, 'a': 2})", {{"QK103", "x is"}, {"QK102", "'a': 2"}}},
      {"async def f():\n    await g(x is 1)\n    yield h is 2\n    z = [i async for i in y if i is 3]",
       {{"QK103", "x is"}, {"QK103", "h is"}, {"QK103", "i is"}}},
      {"def f():\n    x = yield from g is 1", {{"QK103", "g is"}}},
      {"global_ = {1: {1: a}, 1: b}", {{"QK102", "1: b"}}},
  });
}

TEST(CorrectnessChecks, Messages) {
  // One finding of each code; the default [] starts at column 9 of "def f(a=[]):", counting d as
  // column 1.
  const std::string source =
      "def f(a=[]):\n    x is 1\n    try:\n        return\n        g()\n    except:\n        pass\n"
      "    finally:\n        return\n    assert (a, 'm')\n    {1: a, 1: b}";
  // With messages on, each string gains the message text. For example, 11:12 is the second key 1
  // in "    {1: a, 1: b}", after four spaces, "{1: a, " and one more column.
  EXPECT_EQ(test::findings_of(source, GrammarTier::Py312, true),
            (std::vector<std::string>{
                "QK101 1:9 Mutable default state is shared across calls.",
                "QK102 11:12 Duplicate literal dictionary key; earlier key at line 11.",
                "QK103 2:5 Identity comparison uses a non-singleton literal; review whether equality is intended.",
                "QK104 6:5 Bare except also catches process-control exceptions such as KeyboardInterrupt.",
                "QK105 5:9 Statement follows an unconditional control-flow terminator in this block.",
                "QK106 10:12 A nonempty tuple assertion tests the tuple's truthiness, not its first element.",
                "QK107 9:9 Control flow leaves finally and can override a pending exception or return.",
            }));
}

// Trees as deep as the parser builds them are walked on the analysis stack: a
// left-leaning operator chain and a unary chain thousands of levels deep, keys
// nested as deep as brackets go, and definitions as deep as indentation goes.
TEST(CorrectnessChecks, DeepTrees) {
  // Both lengths keep 100 levels below their limits, so the parse is accepted while the tree stays
  // deep.
  const std::size_t depth = max_nesting_depth(GrammarTier::Py314) - 100;
  const std::size_t signs = interpreter_stack::LIMIT - interpreter_stack::STATEMENT - 100;
  std::string chain = "x = (y is 1)";
  // Each "+a" adds a level to a left-leaning chain of additions, leaving the comparison at its
  // deepest leaf.
  for (std::size_t i = 0; i < depth; ++i) chain += "+a";
  // A second statement nests the other comparison under a long chain of unary minus signs.
  chain += "\n" + std::string(signs, '-') + "(z is 2)\n";
  std::string nested_key = "1";
  // Ninety wraps give a one-element tuple nested 90 deep.
  for (int i = 0; i < 90; ++i) nested_key = "(" + nested_key + ",)";
  const std::string nested_keys = "{" + nested_key + ": a, " + nested_key + ": b}";
  std::string nested_defs;
  // Each def is indented one space deeper than the last and has its own mutable default, giving 90
  // QK101 findings.
  for (int i = 0; i < 90; ++i) nested_defs += std::string(i, ' ') + "def f(a=[]):\n";
  nested_defs += std::string(90, ' ') + "pass\n";
  std::vector<std::string> chains, keys, defs;
  // The analysis runs on a thread with ANALYSIS_STACK_BYTES of stack, and the assertion fails if
  // that thread cannot start.
  ASSERT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, [&] {
    chains = test::findings_of(chain, GrammarTier::Py314);
    keys = test::findings_of(nested_keys, GrammarTier::Py314);
    defs = test::findings_of(nested_defs, GrammarTier::Py314);
  }));
  // expected_at turns each anchor into its "CODE line:col" string within the chain source.
  EXPECT_EQ(chains, (std::vector<std::string>{test::expected_at(chain, "QK103", "y is"),
                                              test::expected_at(chain, "QK103", "z is")}));
  // The second key starts after "{", the first key and ": a, ", so at column size + 7. For a key
  // of "1", that gives column 8 in "{1: a, 1: b}".
  EXPECT_EQ(keys, std::vector<std::string>{"QK102 1:" + std::to_string(nested_key.size() + 7)});
  EXPECT_EQ(defs.size(), 90u);
}

}  // namespace
}  // namespace qm
