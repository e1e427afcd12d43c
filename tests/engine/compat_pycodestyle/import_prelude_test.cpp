// The module import prelude (E402) over small programs.
#include "engine/compat_pycodestyle/import_prelude.hpp"
#include "style_support.hpp"

namespace qm {
namespace {

using test::Case;

// Selects only the E402 codes of the import prelude and leaves the lexical report unset, so these
// cases see no token or tree findings.
const test::StyleRun PRELUDE_ONLY{false, true, false, {}};

TEST(ImportPrelude, PreparationKeepsThePrelude) {
  // Each case pairs a program with the findings expected of it, each named by its code and the
  // text it is anchored at, and run_tier_cases runs it through the tiers. Dunder assignments keep
  // the prelude only when every target is a dunder name, so the chained a = __b__ = 2 ends it
  // while the same lines without it do not.
  test::run_cases(
      {
          {"\"\"\"Doc.\"\"\"\nfrom __future__ import annotations\nimport os\nimport sys\n"
           "sys.path.insert(0, 'x')\nimport pkg\n",
           {}},
          // Without the import, sys.path.insert cannot be resolved and ends it.
          {"\"\"\"Doc.\"\"\"\nimport os\nsys.path.insert(0, 'x')\nimport pkg\n", {{"E402", "import pkg"}}},
          {"import os as o\no.environ['A'] = '1'\nimport pkg\n", {}},
          {"from os import environ\nenviron['A'] = '1'\ndel environ['A']\nenviron['B'] += 'x'\nimport pkg\n",
           {}},
          {"from os import environ as e, putenv\ne.pop('A')\nputenv('B', 'c')\nimport pkg\n", {}},
          {"import os.path\nos.environ.setdefault('A', 'b')\nos.unsetenv('C')\nimport pkg\n", {}},
          {"import matplotlib\nmatplotlib.use('Agg')\nimport pytest\nnp = pytest.importorskip('numpy')\n"
           "import pkg\n",
           {}},
          {"__version__ = '1.0'\n__all__: list[str] = []\n__x__: int\n__ = 1\na = __b__ = 2\nimport pkg\n",
           {{"E402", "import pkg"}}},
          {"__version__ = '1.0'\n__all__: list[str] = []\n__x__: int\n__ = 1\nimport pkg\n", {}},
          {"if TYPE_CHECKING:\n    import a\nelse:\n    a = 1\ntry:\n    import b\nexcept ImportError:\n    "
           "b = None\n"
           "with x:\n    pass\nmatch y:\n    case _:\n        pass\nimport pkg\n",
           {}},
      },
      PRELUDE_ONLY);
}

TEST(ImportPrelude, StatementsThatEndIt) {
  // Once the prelude ends, every later import at module level is reported, as the print case shows
  // with two findings. Parentheses around the alias keep the sys.path call inside the prelude,
  // while calling the result of append, rebinding sys, assigning os.environ or a bare get on it
  // ends it. A whitespace-only line between imports does not start it again.
  test::run_cases(
      {
          {"VERSION = '1.0'\nimport a\n", {{"E402", "import a"}}},
          {"x = __name__\nimport a\n", {{"E402", "import a"}}},
          {"print('x')\nimport a\nfrom b import c\n", {{"E402", "import a"}, {"E402", "from b"}}},
          {"pass\n  # c\nimport a\n", {{"E402", "import a"}}},
          {"@d\ndef f(): pass\nimport a\n", {{"E402", "import a"}}},
          {"\"\"\"Doc.\"\"\"\n\"\"\"More.\"\"\"\nimport a\n", {{"E402", "import a"}}},
          // A string constant first is the docstring; a call first is a call.
          {"f()\nimport a\n", {{"E402", "import a"}}},
          {"import os\nos.environ['A'] = f()\nx = 1\ntry:\n    import b\nexcept E:\n    pass\nimport c\n",
           {{"E402", "import c"}}},
          {"x: int\nimport a\n", {{"E402", "import a"}}},
          {"import os\nos.environ.get('A')\nimport a\n", {{"E402", "import a"}}},
          {"import os\nos.environ = {}\nimport a\n", {{"E402", "import a"}}},
          // Relative imports and star imports bind no usable alias.
          {"from . import os\nos.putenv('a', 'b')\nimport a\n", {{"E402", "import a"}}},
          {"from os import *\nputenv('a', 'b')\nimport a\n", {{"E402", "import a"}}},
          {"import sys\nsys.path[0] = 'x'\nimport a\n", {{"E402", "import a"}}},
          {"import sys\n(sys).path.append('x')\nimport a\n", {}},
          {"import sys\nsys.path.append('x')()\nimport a\n", {{"E402", "import a"}}},
          {"type X = int\nimport a\n", {{"E402", "import a"}}},
          {"for x in y: pass\nimport a\n  \nimport b\n", {{"E402", "import a"}, {"E402", "import b"}}},
          {"import sys\nsys = 1\nimport a\n", {{"E402", "import a"}}},
      },
      PRELUDE_ONLY);
}

TEST(ImportPrelude, DottedNames) {
  // prelude_dotted_name follows a chain of names and attributes back to an alias and splices in
  // the alias's target: a.b.c with a mapped to x.y gives x.y.b.c.
  Parser p = Parser::create("a.b.c\nz.b\nf().x\nq\n", GrammarTier::Py312);
  auto m = std::move(p).parse_module();
  ASSERT_TRUE(m);
  // Fetches the value of the i-th statement, each of which is an expression statement in this
  // program.
  const auto value = [&](std::size_t i) -> const Expr& { return *m->body[i]->as<ast::ExprStmt>().value; };
  const ImportAliases aliases{{"a", "x.y"}, {"q", "os.environ"}};
  EXPECT_EQ(prelude_dotted_name(value(0), aliases), "x.y.b.c");
  // A base name missing from the aliases, a call at the base, and an empty alias map all give the
  // empty string.
  EXPECT_EQ(prelude_dotted_name(value(1), aliases), "");
  EXPECT_EQ(prelude_dotted_name(value(2), aliases), "");
  EXPECT_EQ(prelude_dotted_name(value(3), aliases), "os.environ");
  EXPECT_EQ(prelude_dotted_name(value(0), {}), "");
}

}  // namespace
}  // namespace qm
