// Which files the lint road gives no result for, against the interpreters'
// compile() of the same texts under each grammar tier.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../python_runs.hpp"
#include "engine/lint/lint_road.hpp"
#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"

namespace qm::test {
namespace {

// Texts separated by a marker line in the input file.
constexpr std::string_view SEPARATOR = "\n#----\n";

// The texts sit near compile-time rules: misplaced return, yield and await, scope declarations,
// late or unknown future imports, repeated argument names, match captures, type parameter defaults
// and comprehension bindings. Some use syntax that the interpreters accept only from a later minor
// version, such as except without parentheses and t-strings. No text may hold SEPARATOR, or the
// split in the script would give more pieces than there are texts.
const std::vector<std::string> SOURCES = {
    "",
    "x = 1\n",
    "return 1\n",
    "yield 1\n",
    "await x\n",
    "class C:\n    return 1\n",
    "def f():\n    x = 1\n    global x\n",
    "def f():\n    print(x)\n    global x\n",
    "def f():\n    global x\n    nonlocal x\n",
    "nonlocal x\n",
    "def f():\n    nonlocal x\n",
    "def f(a):\n    global a\n",
    "def f():\n    x = 1\n    def g():\n        nonlocal x\n        x = 2\n",
    "class C:\n    nonlocal x\n",
    "def f():\n    def g():\n        global x\n    nonlocal y\n",
    "for x in y:\n    pass\nelse:\n    continue\n",
    "from __future__ import annotations\nx: int\n",
    "import os\nfrom __future__ import annotations\n",
    "from __future__ import nope\n",
    "def f(*, a, a): pass\n",
    "f(a=1, a=2)\n",
    "__debug__ = 1\n",
    "def f(__debug__): pass\n",
    "match x:\n    case a:\n        pass\n    case b:\n        pass\n",
    "match x:\n    case [a, a]:\n        pass\n",
    "type X[T = int] = list[T]\n",
    "def f[T = int, U](): pass\n",
    "try:\n    pass\nexcept ValueError, TypeError:\n    pass\n",
    "x = t'{a}'\n",
    "async def f():\n    yield 1\n    return 2\n",
    "def f():\n    [(yield x) for x in y]\n",
    "def f():\n    return [x async for x in y]\n",
    "x = [i := 1 for i in y]\n",
    "class C[T]:\n    def f(self):\n        nonlocal T\n",
    "try:\n    pass\nfinally:\n    def g():\n        break\n",
    "def f():\n    try:\n        pass\n    except* E:\n        return\n",
    "*a, *b = c\n",
    "del f()\n",
    "f(**x, *y)\n",
    "x = 1 if y else (z := 2)\nprint(x, z)\n",
};

// Puts SEPARATOR between texts but not after the last, so the script's split gives exactly
// SOURCES.size() pieces. The empty first text makes the joined string start with the separator,
// which the split turns back into a leading empty piece.
std::string joined_sources() {
  std::string out;
  for (std::size_t i = 0; i < SOURCES.size(); ++i) {
    if (i) out += SEPARATOR;
    out += SOURCES[i];
  }
  return out;
}

// Prints one line per piece, in order: 1 if compile() accepts it, 0 on SyntaxError or ValueError.
// Warnings are ignored, so only those two exceptions decide the answer.
constexpr std::string_view SCRIPT = R"(import sys, warnings
warnings.simplefilter("ignore")
texts = open(sys.argv[1], encoding="utf-8").read().split("\n#----\n")
for text in texts:
    try:
        compile(text, "t.py", "exec")
        print(1)
    except (SyntaxError, ValueError):
        print(0)
)";

// For each minor version, the interpreter of that version judges every text first; then the
// grammar tier is set to the same minor, so both sides see the same grammar.
TEST(LintRoadCompile, NoResultExactlyWhenTheInterpreterRefuses) {
  const uint32_t saved = GRAMMAR_MINOR_VERSION.load();
  for (unsigned minor : {12u, 13u, 14u}) {
    const std::vector<std::string> accepted =
        python_output_lines(minor, "lint_compile_differential", std::string(SCRIPT), joined_sources());
    // The count must match before accepted[i] is read below.
    ASSERT_EQ(accepted.size(), SOURCES.size()) << "3." << minor;
    GRAMMAR_MINOR_VERSION.store(minor);
    const Settings settings = lint_road_settings({"F", "E", "QK"}, {});
    for (std::size_t i = 0; i < SOURCES.size(); ++i) {
      FileResult result;
      run_with_stack(ANALYSIS_STACK_BYTES, [&] { result = lint_snapshot("t.py", SOURCES[i], settings); });
      // A text has a result exactly when compile() printed 1 for it; each mismatch names the minor
      // version and the text.
      EXPECT_EQ(result.has_value(), accepted[i] == "1") << "3." << minor << ":\n" << SOURCES[i];
    }
  }
  GRAMMAR_MINOR_VERSION.store(saved);
}

}  // namespace
}  // namespace qm::test
