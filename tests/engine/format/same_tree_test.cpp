// The node comparison behind the formatter's tree proof agrees with the tree
// dumps: over a table of programs that differ in one field of one node kind at
// a time (and layouts of the same program), every pair compares equal exactly
// when the dumps are equal.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"
#include "parser/ast/dump.hpp"
#include "parser/grammar/parser.hpp"
#include "engine/format/same_tree.hpp"
#include "../../deep_forms.hpp"

namespace qm {
namespace {

// Groups of programs: the programs of a group differ from each other in one
// field, or only in layout (those dump alike).
const std::vector<std::vector<const char*>> PROGRAMS = {
    {"def f(a, /, b=1, *c, d, e=2, **g) -> int: pass", "def f(a, /, b=1, *c, d, e=2, **g) -> str: pass",
     "def f(a, b=1, *c, d, e=2, **g) -> int: pass", "def f(a, /, b=2, *c, d, e=2, **g) -> int: pass",
     "def f(a, /, b=1, *h, d, e=2, **g) -> int: pass", "def f(a, /, b=1, *c, d, e, **g) -> int: pass",
     "def f(a, /, b=1, *c, d, e=2, **g): pass", "def f(a, /, b=1, *c, d, e=2, **g) -> int:\n    pass\n",
     "async def f(a, /, b=1, *c, d, e=2, **g) -> int: pass",
     "@d\ndef f(a, /, b=1, *c, d, e=2, **g) -> int: pass",
     "def f[T](a, /, b=1, *c, d, e=2, **g) -> int: pass",
     "def f(a: int, /, b=1, *c, d, e=2, **g) -> int: pass",
     "def f(a, /, b=1, *c, d, e=2, **g) -> int:  # type: () -> int\n    pass\n"},
    {"class C(B, metaclass=M): x = 1", "class C(B, metaclass=N): x = 1", "class C(B, metaclass=M): x = 2",
     "class D(B, metaclass=M): x = 1", "class C(B): x = 1", "class C[T](B, metaclass=M): x = 1",
     "class C[*T](B, metaclass=M): x = 1", "class C[**T](B, metaclass=M): x = 1",
     "class C[T: int](B, metaclass=M): x = 1", "class C[T = int](B, metaclass=M): x = 1",
     "class C[*T = int](B, metaclass=M): x = 1", "class C[**T = int](B, metaclass=M): x = 1",
     "class C(\n    B,\n    metaclass=M,\n):\n    x = 1\n"},
    {"return", "return x", "return y", "del a, b", "del a", "del a, c", "x = y = 1", "x = 1", "x = y = 2",
     "x = y = 1  # type: int", "x = y = 1  # type: str", "type X = int", "type X[T] = int", "type Y = int",
     "x += 1", "x -= 1", "x += 2", "x: int = 1", "x: int", "(x): int = 1", "x: str = 1"},
    {"for a in b: pass\nelse: c", "async for a in b: pass\nelse: c", "for a in b: pass",
     "for a in c: pass\nelse: c", "while a: b\nelse: c", "while a: b", "if a: b\nelif c: d\nelse: e",
     "if a: b\nelif c: d", "if a: b\nelse: e", "with a as b, c: pass", "with a as b, d: pass",
     "async with a as b, c: pass", "with a, c: pass", "with (a as b, c): pass"},
    {"match x:\n case [1, *r] | {'k': v, **rest} if g: pass\n case C(1, k=v) | None | 'a' as z: pass\n",
     "match x:\n case [1, *r] | {'k': v, **rest} if h: pass\n case C(1, k=v) | None | 'a' as z: pass\n",
     "match x:\n case [1, *s] | {'k': v, **rest} if g: pass\n case C(1, k=v) | None | 'a' as z: pass\n",
     "match x:\n case [1, *r] | {'k': v, **other} if g: pass\n"
     " case C(1, k=v) | None | 'a' as z: pass\n",
     "match x:\n case [1, *r] | {'k': v} if g: pass\n case C(1, k=v) | None | 'a' as z: pass\n",
     "match x:\n case [1, *r] | {'k': v, **rest} if g: pass\n case C(1, j=v) | None | 'a' as z: pass\n",
     "match x:\n case [1, *r] | {'k': v, **rest} if g: pass\n case C(1, k=v) | True | 'a' as z: pass\n",
     "match x:\n case [1, *r] | {'k': v, **rest} if g: pass\n case C(1, k=v) | None | 'a': pass\n",
     "match x:\n case [1, *_] | {'k': v, **rest} if g: pass\n case C(1, k=v) | None | 'a' as z: pass\n",
     "match x:\n case [1, *r] | {'k': v, **rest} if g: pass\n case C(1, k=v) | None | 'a' as z: pass\n"
     " case _: pass\n",
     "match x:\n    case [1, *r] | {'k': v, **rest} if g:\n        pass\n"
     "    case C(1, k=v) | None | 'a' as z:\n        pass\n"},
    {"raise a from b", "raise a", "raise", "raise b from a", "try: a\nexcept E as e: b\nelse: c\nfinally: d",
     "try: a\nexcept* E as e: b\nelse: c\nfinally: d", "try: a\nexcept E as f: b\nelse: c\nfinally: d",
     "try: a\nexcept E: b\nelse: c\nfinally: d", "try: a\nexcept: b\nelse: c\nfinally: d",
     "try: a\nexcept E as e: b\nfinally: d", "assert a, b", "assert a", "assert a, c"},
    {"import a.b as c, d", "import a.b as e, d", "import a.b, d", "import a.c as c, d",
     "from .a import b as c", "from ..a import b as c", "from . import b as c", "from .a import b",
     "from .a import (\n    b as c,\n)\n", "global a, b", "global a", "nonlocal a, b", "pass", "break",
     "continue", "..."},
    {"a and b or c", "a or b or c", "a and b and c", "(a := 1)", "(b := 1)", "a + b * c", "a - b * c",
     "a + b @ c", "-a", "+a", "~a", "not a", "lambda a, *b: a", "lambda a, *c: a", "lambda: a",
     "a if b else c", "a if c else b", "{a: b, **c}", "{a: b, c: d}", "{a, b}", "[a for b in c if d]",
     "{a for b in c if d}", "(a for b in c if d)", "[a async for b in c if d]", "[a for b in c if e]",
     "[a for b in c]", "{a: b for c in d}", "{b: a for c in d}"},
    {"await a", "(yield a)", "(yield)", "(yield from a)", "a < b <= c", "a < b < c", "a is not b", "a is b",
     "a not in b", "a in b", "f(a, *b, c=d, **e)", "f(a, *b, c=d)", "f(a, b, c=d, **e)", "g(a, *b, c=d, **e)",
     "f(\n    a,\n    *b,\n    c=d,\n    **e,\n)\n", "f'{a!r:>{w}} {b=}'", "f'{a!s:>{w}} {b=}'",
     "f'{a!r:<{w}} {b=}'", "f'{a!r:>{w}} {b}'", "f'{a!r}'", "t'{a!r:>{w}}'", "t'{a!s:>{w}}'",
     "t'{ a!r:>{w}}'"},
    {"'a' 'b'", "'ab'", "u'ab'", "b'ab'", "b'a' b'b'", "1", "2", "1.0", "-0.0", "0.0", "1j", "2j", "0j",
     "None", "True", "False", "0x10", "16", "1e3", "1000.0", "a.b", "a.c", "del a.b", "a[b]", "a[c]",
     "del a[b]", "a[b:c:d]", "a[b:c]", "a[:c:d]", "a[b::d]", "*a, = b", "[a, b] = c", "(a, b) = c",
     "a, b = c", "[a, b]", "(a, b)"},
};

// Flattens the groups into one list; every program is then compared with every other, across
// groups too, so the groups only keep related programs together in the table.
std::vector<std::string> all_programs() {
  std::vector<std::string> out;
  for (const auto& group : PROGRAMS) {
    for (const char* p : group) out.emplace_back(p);
  }
  return out;
}

TEST(SameTree, NodeComparisonAgreesWithTheDumps) {
  // Parsing and comparing run on the analysis stack. An ASSERT inside returns only from this
  // lambda, and has_value below checks whether the run completed.
  const auto ran = run_with_stack(ANALYSIS_STACK_BYTES, [] {
    const std::vector<std::string> programs = all_programs();
    std::vector<Module> modules;
    // dumps[i] and modules[i] both belong to programs[i], and the loop below keeps the three lists
    // in step.
    std::vector<std::string> dumps;
    for (const std::string& p : programs) {
      // Every program is parsed at the 3.14 tier, which must accept all of them, t-strings and
      // type parameter defaults included.
      auto module = Parser::create(p, GrammarTier::Py314).parse_module();
      ASSERT_TRUE(module.has_value()) << p;
      // The dump is taken before the module is moved into the vector, because afterwards *module
      // is left moved-from.
      dumps.push_back(dump_module(*module));
      modules.push_back(std::move(*module));
    }
    std::size_t equal_pairs = 0;
    // Every ordered pair is checked, each program against itself as well, so both comparisons must
    // also give the same answer in either order.
    for (std::size_t i = 0; i < modules.size(); ++i) {
      for (std::size_t j = 0; j < modules.size(); ++j) {
        const bool same = dumps[i] == dumps[j];
        // Only pairs of distinct programs count, and each counts twice, once per order, so the
        // check below asks for at least eight distinct pairs that dump alike.
        equal_pairs += same && i != j ? 1 : 0;
        EXPECT_EQ(same_tree_nodes(modules[i].body, modules[j].body), same)
            << "[" << programs[i] << "] [" << programs[j] << "]";
        // same_tree_dump is held to the same answer as same_tree_nodes on every pair.
        EXPECT_EQ(same_tree_dump(modules[i].body, modules[j].body), same);
      }
    }
    // The layout variants of the table dump alike.
    EXPECT_GE(equal_pairs, 2 * 8u);
  });
  ASSERT_TRUE(ran.has_value());
}

// Trees at the parser's nesting limit compare without exhausting the analysis
// stack, equal to themselves and unequal to a tree that differs at its deepest
// leaf.
TEST(SameTree, DeepestTrees) {
  // nested(leaf) gives a builder for n levels of list brackets around leaf; for example,
  // nested("x")(2) is "[[x]]\n".
  auto nested = [](std::string_view leaf) {
    return [leaf](std::size_t n) {
      return test::repeat("[", n) + std::string(leaf) + test::repeat("]", n) + "\n";
    };
  };
  // depth is what test::deepest_accepted returns for this shape at minor 12, and all three trees
  // below are built at that depth.
  const std::size_t depth = test::deepest_accepted(nested("x"), 12, "nested lists");
  const auto ran = run_with_stack(ANALYSIS_STACK_BYTES, [&] {
    // The minor version is set on the analysis stack before parsing, matching the Py312 tier
    // passed to the parser.
    GRAMMAR_MINOR_VERSION.store(12);
    auto a = Parser::create(nested("x")(depth), GrammarTier::Py312).parse_module();
    auto b = Parser::create(nested("x")(depth), GrammarTier::Py312).parse_module();
    // c differs from a only in its innermost name, so telling the two apart needs the comparison
    // to reach the full depth.
    auto c = Parser::create(nested("y")(depth), GrammarTier::Py312).parse_module();
    ASSERT_TRUE(a && b && c);
    // a and b come from separate parses of the same text, so they are distinct trees that must
    // still compare equal.
    EXPECT_TRUE(same_tree_nodes(a->body, b->body));
    EXPECT_FALSE(same_tree_nodes(a->body, c->body));
    // The dump comparison must also find the difference at the deepest leaf.
    EXPECT_FALSE(same_tree_dump(a->body, c->body));
  });
  ASSERT_TRUE(ran.has_value());
}

}  // namespace
}  // namespace qm
