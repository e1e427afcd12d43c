// F541, F601, F602, F632 and F633.

#include "pyflakes_support.hpp"

namespace qm::test {
namespace {

// Messages start with a space so that they follow "CODE line:col" directly, with 1-based columns.
const std::string F541 = " f-string without any placeholders.";
const std::string F601 = " Dictionary key literal repeated.";
const std::string F632 = " Use == or != to compare literals, not 'is'.";
const std::string F633 = " Use of >> is invalid with print function.";

// F602 quotes the repeated name, so its text is built per case: f602(1, 8, "x") gives "F602 1:8
// Dictionary key 'x' repeated.".
std::string f602(int line, int col, const std::string& name) {
  return "F602 " + std::to_string(line) + ":" + std::to_string(col) + " Dictionary key '" + name + "' repeated.";
}

TEST(PyflakesExpressions, FStringsWithoutPlaceholders) {
  // An implicitly joined string is judged as one. If any piece has a placeholder, none is
  // reported; otherwise each f piece is reported at its own column, so rf'b' after 'a' is at
  // column 5. Doubled braces are not placeholders, t-strings are passed over, and nested f-strings
  // are judged alone. Columns count characters, so the f after 'é' is at column 11.
  expect_findings(
      {
          {"f'{x:>10}'", {}},
          {"f'a' f'b'", {"F541 1:1" + F541, "F541 1:6" + F541}},
          {"f'a' 'b'", {"F541 1:1" + F541}},
          {"'a' rf'b'", {"F541 1:5" + F541}},
          {"f'{x}' f'b'", {}},
          {"f''", {"F541 1:1" + F541}},
          {"f'{{}}'", {"F541 1:1" + F541}},
          {"f'{f\"a\"}'", {"F541 1:4" + F541}},
          {"f'{x:{f\"a\"}}'", {"F541 1:7" + F541}},
          {"f'{x:{y}>10}'", {}},
          {"t'{x:>10}' t'a'", {}},
          {"x = 'é' + f'é'", {"F541 1:11" + F541}},
          {"(f'a'\n f'''b\n''' f'c{x}')", {}},
          {"(f'a'\n f'''b\n''' 'c')", {"F541 1:2" + F541, "F541 2:2" + F541}},
          {"def f():\n    return f'x'", {"F541 2:12" + F541}},
      },
      "F541");
  // Without the road's tokens nothing is reported.
  EXPECT_TRUE(pyflakes_findings("f'a'", "F541", true, false).empty());
}

TEST(PyflakesExpressions, RepeatedDictionaryKeys) {
  // The first entry of each key stands and every later one is reported. Literal keys compare as
  // values: 16 and 0x10 are one key, 1e1 and 10 another, tuples compare item by item, str and
  // bytes differ, and joined strings compare by their text. Repeated names give F602 with
  // parentheses and spaces ignored. Attributes, calls and ** entries are never compared, and a
  // nested dictionary is checked on its own.
  expect_findings(
      {
          {"{1: a, 1: b, 1: c}", {"F601 1:8" + F601, "F601 1:14" + F601}},
          {"{x: 1, x: 2}", {f602(1, 8, "x")}},
          {"{a.b: 1, a.b: 2}", {}},
          {"{f(): 1, f(): 2}", {}},
          {"{(1, 2): a, (1, 2): b}", {"F601 1:13" + F601}},
          {"{**d, **d}", {}},
          // Keys equal as values are one entry of the dictionary, whatever
          // their kinds: 1, 1.0 and True; 0, -0.0, 0j and False.
          {"{1: a, 1.0: b, True: c}", {"F601 1:8" + F601, "F601 1:16" + F601}},
          {"{0: a, False: b}", {"F601 1:8" + F601}},
          {"{0: a, 0.0: b, 0j: c, -0.0: d}", {"F601 1:8" + F601, "F601 1:16" + F601, "F601 1:23" + F601}},
          {"{16: a, 0x10: b, 1e1: c, 10: d}", {"F601 1:9" + F601, "F601 1:26" + F601}},
          {"{1j: a, 1.0j: b, 0.5: c, 0.50: d}", {"F601 1:9" + F601, "F601 1:26" + F601}},
          {"{(1, 2): a, (1.0, 2.0): b, (True, x): c}", {"F601 1:13" + F601}},
          {"{1: a, x: b, **d, 1.0: c}", {"F601 1:19" + F601}},
          {"{'a': a, b'a': b, 1: c, '1': d, 0.1: e, 0.2: f}", {}},
          {"{'a': 1, b'a': 2, 'a': 3}", {"F601 1:19" + F601}},
          {"{'a': 1,\n 'a' '': 2}", {"F601 2:2" + F601}},
          {"{f'a': 1, f'a': 2}", {"F601 1:11" + F601}},
          {"{f'{x}': 1, f'{x}': 2}", {"F601 1:13" + F601}},
          {"{x: 1, **d, x: 2}", {f602(1, 13, "x")}},
          // Signed numbers and f-strings without fields are literal keys too;
          // a negated name is not.
          {"{-1: a, -1: b, -1.0: c, +1: d, 1: e}", {"F601 1:9" + F601, "F601 1:16" + F601, "F601 1:32" + F601}},
          {"{'a': 1, f'a': 2, f'': 3, '': 4, f'{x}': 5}", {"F601 1:10" + F601, "F601 1:27" + F601}},
          {"{-x: a, -x: b, ~0: c, ~0: d}", {}},
          {"{None: a, None: b, ...: c, ...: d}", {"F601 1:11" + F601, "F601 1:28" + F601}},
          {"{1: {1: a, 1: b}, 1: c}", {"F601 1:12" + F601, "F601 1:19" + F601}},
          {"{é: 1, é: 2}", {f602(1, 8, "é")}},
          {"{a: 1, (a): 2, ( a ): 3}", {f602(1, 9, "a"), f602(1, 18, "a")}},
      },
      "F60");
  // Repeats are found in every dictionary display, not only in some.
  expect_findings({{"def f(x={1: 1, 1: 2}):\n    return [{k: 1, k: 2} for k in x]\n",
                    {"F601 1:16" + F601, f602(2, 20, "k")}},
                   // Findings pushed out of column order on one line.
                   {"d = {f'é': 1, f'é': 2}", {"F541 1:6" + F541, "F541 1:15" + F541, "F601 1:15" + F601}}},
                  "F");
}

TEST(PyflakesExpressions, IdentityWithLiterals) {
  // An is or is not beside a literal container, comprehension, string, bytes or number is
  // reported, but not one beside None, True, Ellipsis, a tuple holding a name, a unary minus, a
  // generator or an f-string. Each is pair of a chain is checked on its own, yet every finding
  // points at the start of the whole comparison, so a is 1 is 2 gives two findings at column 1.
  expect_findings(
      {
          {"x is []", {"F632 1:1" + F632}},
          {"x is (1,)", {"F632 1:1" + F632}},
          {"x is ()", {"F632 1:1" + F632}},
          {"x is (None,)", {"F632 1:1" + F632}},
          {"x is ((None, ...), 'a')", {"F632 1:1" + F632}},
          {"'a' is x", {"F632 1:1" + F632}},
          {"a is not 1", {"F632 1:1" + F632}},
          {"x is {}", {"F632 1:1" + F632}},
          {"x is {1}", {"F632 1:1" + F632}},
          {"x is [y for y in z]", {"F632 1:1" + F632}},
          {"x is {y for y in z}", {"F632 1:1" + F632}},
          {"x is {y: 1 for y in z}", {"F632 1:1" + F632}},
          {"x is b''", {"F632 1:1" + F632}},
          {"x is 1.5", {"F632 1:1" + F632}},
          {"x is 1j", {"F632 1:1" + F632}},
          {"x is None", {}},
          {"x is True", {}},
          {"x is ...", {}},
          {"x is (y,)", {}},
          {"x is ((1,), y)", {}},
          {"x is -1", {}},
          {"x is (i for i in y)", {}},
          {"x is f'a'", {}},
          {"x == 1", {}},
          {"a is 1 is 2", {"F632 1:1" + F632, "F632 1:1" + F632}},
          {"a < 1 is b", {"F632 1:1" + F632}},
          {"a is b is 1", {"F632 1:1" + F632}},
          {"a is b < 1", {}},
          {"y = [\n  x is 1]", {"F632 2:3" + F632}},
      },
      "F632");
}

TEST(PyflakesExpressions, ShiftIntoPrint) {
  // Only a bare print name, with or without parentheses, on the left of >> is reported, at the
  // column of print; attributes, << and print on the right pass.
  expect_findings(
      {
          {"print >> sys.stderr, 'x'", {"F633 1:1" + F633}},
          {"x = (print >> f)", {"F633 1:6" + F633}},
          {"p >> x", {}},
          {"self.print >> x", {}},
          {"print << x", {}},
          {"x >> print", {}},
          {"(print) >> x", {"F633 1:2" + F633}},
      },
      "F633");
}

}  // namespace
}  // namespace qm::test
