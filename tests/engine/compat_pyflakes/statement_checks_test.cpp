// F631, F634 and F901, and the reach of the statement walk: every expression of
// every statement kind, of match patterns and of type parameters gets checked.

#include "pyflakes_support.hpp"

namespace qm::test {
namespace {

// These are message tails, each appended after "F63x line:col" or "F901 line:col".
const std::string F631 = " Assert test is a non-empty tuple, which is always true.";
const std::string F634 = " If test is a tuple, which is always true.";
const std::string F901 = " raise NotImplemented should be raise NotImplementedError.";

// The empty tuple is false, so it is not reported. A tuple as an assert's message is not its test.
// The walk does not check while loops or conditional expressions. "if a, b:" does not parse, so
// the helper returns the parse error as the only finding. The column is the tuple's opening
// parenthesis (1:4, or 3:6 after elif).
TEST(PyflakesStatements, TupleTests) {
  expect_findings(
      {
          {"assert ()\nif ():\n    pass\n", {}},
          {"assert (x,)\n", {"F631 1:1" + F631}},
          {"if True:\n    assert (x, 'message')\n", {"F631 2:5" + F631}},
          {"assert x, (1, 2)\n", {}},
          {"if (a, b):\n    pass\n", {"F634 1:4" + F634}},
          {"if x:\n    pass\nelif (a,):\n    pass\n", {"F634 3:6" + F634}},
          {"while (a,):\n    pass\n", {}},
          {"if a, b:\n    pass\n", {"parse error: invalid syntax"}},
          {"x = 1 if (a, b) else 2\n", {}},
      },
      "F63");
}

// F901 fires for the bare name or a single call of it, at the exception's start (1:7 after "raise
// "). An attribute access, a cause after "from" and a doubly called result are not reported.
TEST(PyflakesStatements, RaiseNotImplemented) {
  expect_findings(
      {
          {"raise NotImplemented\n", {"F901 1:7" + F901}},
          {"raise NotImplemented()\n", {"F901 1:7" + F901}},
          {"def f():\n    raise NotImplemented('msg') from None\n", {"F901 2:11" + F901}},
          {"raise NotImplementedError\n", {}},
          {"raise builtins.NotImplemented\n", {}},
          {"raise\n", {}},
          {"raise E from NotImplemented\n", {}},
          {"raise NotImplemented()()\n", {}},
      },
      "F9");
}

// An identity comparison with a literal placed in each statement and pattern
// position the walk must reach.
TEST(PyflakesStatements, EveryPositionIsVisited) {
  // Each copy of c is an identity test with a literal, which gives one F632. Placing it in every
  // statement and pattern position makes a position the walk skips show up as one finding too few.
  const std::string c = "(x is 1)";
  const std::vector<std::string> programs = {
      "def f(a: " + c + " = " + c + ", *, b=" + c + ") -> " + c + ":\n    return " + c + "\n",
      "@" + c + "\nasync def f[T: " + c + " = " + c + ", *Ts = " + c + ", **P = " + c + "](): pass\n",
      "class C(" + c + ", metaclass=" + c + "):\n    x = " + c + "\n",
      "del " + c + "[0]\n",
      "x[" + c + "] = y = " + c + "\n",
      "type A[T = " + c + "] = " + c + "\n",
      "x += " + c + "\n",
      "x: " + c + " = " + c + "\n",
      "for x in " + c + ":\n    pass\nelse:\n    " + c + "\n",
      "async def f():\n    async for x in " + c + ":\n        pass\n",
      "while " + c + ":\n    pass\nelse:\n    " + c + "\n",
      "if " + c + ":\n    pass\nelse:\n    " + c + "\n",
      "with " + c + " as y[" + c + "]:\n    pass\n",
      "async def f():\n    async with " + c + ":\n        " + c + "\n",
      "raise " + c + " from " + c + "\n",
      "try:\n    " + c + "\nexcept " + c + ":\n    " + c + "\nelse:\n    " + c + "\nfinally:\n    " + c + "\n",
      "try:\n    pass\nexcept* " + c + ":\n    " + c + "\n",
      "assert " + c + ", " + c + "\n",
      "lambda a=" + c + ", *, b=" + c + ": " + c + "\n",
      "match " + c + ":\n    case [a.b, {a.c: _}, K(a.d, x=a.e)] if " + c + ":\n        " + c + "\n",
  };
  for (const std::string& program : programs) {
    // Counting copies by searching from at + 1 gives the number of findings expected. For example,
    // "x += (x is 1)" contains one copy, so one F632 is expected.
    const std::size_t expected = [&] {
      std::size_t n = 0;
      for (std::size_t at = program.find(c); at != std::string::npos; at = program.find(c, at + 1)) ++n;
      return n;
    }();
    // Filtering on "F632" ignores every other finding these programs might raise.
    EXPECT_EQ(pyflakes_findings(program, "F632").size(), expected) << program;
  }
}

}  // namespace
}  // namespace qm::test
