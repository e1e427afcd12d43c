// The strict profile's suffix rules: QX203 for variables from their values,
// QX206 and QX207 for functions and parameters from their annotations.

#include "check_support.hpp"
#include "support/grammar_version.hpp"

namespace qm::test {
namespace {

// Builds the expected QX203 line, position first. The suggestion is built from `stem`, not from
// `name`. For example, holds("2:5", "x_", "dict", "x") gives "2:5 QX203 Variable 'x_' holds a
// dict; name it 'x_dict'."
std::string holds(std::string_view at, std::string_view name, std::string_view word, std::string_view stem) {
  return std::string(at) + " QX203 Variable '" + std::string(name) + "' holds a " + std::string(word) +
         "; name it '" + std::string(stem) + "_" + std::string(word) + "'.";
}
// Builds the expected QX206 line. The suggested suffix is '_' plus the same word, so
// returns("1:5", "run", "none") asks for '_none'.
std::string returns(std::string_view at, std::string_view name, std::string_view word) {
  return std::string(at) + " QX206 Function '" + std::string(name) + "' declares return type " +
         std::string(word) + "; use suffix '_" + std::string(word) + "'.";
}
// Builds the expected QX207 line, worded like the QX206 one but naming a parameter.
std::string declares(std::string_view at, std::string_view name, std::string_view word) {
  return std::string(at) + " QX207 Parameter '" + std::string(name) + "' declares type " + std::string(word) +
         "; use suffix '_" + std::string(word) + "'.";
}

// Runs the cases under each grammar tier.
void expect_on_every_tier(const std::vector<RuleCase>& cases, const Settings& settings) {
  // The loop overwrites this global tier, so it is saved here and written back afterwards;
  // otherwise later tests in the same process would inherit tier 14.
  const uint32_t saved = GRAMMAR_MINOR_VERSION.load();
  // Every case must give the same findings under 3.12, 3.13 and 3.14, so the tables use only
  // syntax all three accept. Syntax that only some tiers parse goes in TierSyntax.
  for (uint32_t minor : {12u, 13u, 14u}) {
    // Tags any failure with its tier, such as "3.13", because the same list runs three times.
    SCOPED_TRACE("3." + std::to_string(minor));
    GRAMMAR_MINOR_VERSION.store(minor);
    expect_findings(cases, settings);
  }
  GRAMMAR_MINOR_VERSION.store(saved);
}

// The suffix must follow an underscore and match case, so 'mylist' and 'items_List' are flagged
// while 'items_list' and '_list' pass. Trailing underscores are dropped only from the suggested
// stem. For example, 'items_list_' is told to become 'items_list_list'.
TEST(DtypeSuffixes, Table) {
  // A name bound twice is judged once, by its first value: 'count' is reported at 1:1, and 'n_int
  // = []' after 'n_int = 1' passes. A walrus inside a comprehension is reported at its own column,
  // 2:11. Annotated assignments are judged by their value. Tuple targets, chained targets and for
  // targets give nothing.
  expect_on_every_tier(
      {
          {"def f():\n    items = []\n", {holds("2:5", "items", "list", "items")}},
          {"def f():\n    items_list = []\n    _list = []\n", {}},
          {"def f():\n    mylist = []\n    items_List = []\n",
           {holds("2:5", "mylist", "list", "mylist"), holds("3:5", "items_List", "list", "items_List")}},
          {"def f():\n    x_ = {}\n", {holds("2:5", "x_", "dict", "x")}},
          {"def f():\n    dict = {}\n", {holds("2:5", "dict", "dict", "dict")}},
          {"def f():\n    total = 0\n", {holds("2:5", "total", "int", "total")}},
          {"def f():\n    items_list_ = []\n", {holds("2:5", "items_list_", "list", "items_list")}},
          {"def f():\n    ____ = []\n    __x__ = []\n", {holds("2:5", "____", "list", "")}},
          // Every type word.
          {"def f():\n    a_bool = x is y\n    a_bytes = b''\n    a_dict = {}\n    a_float = 1.0\n"
           "    a_int = len(y)\n    a_list = sorted(y)\n    a_set = {1}\n    a_str = f''\n    a_tuple = ()\n",
           {}},
          {"def f():\n    flag = not y\n    raw = bytes(y)\n    ratio = -0.5\n    names = {n for n in y}\n"
           "    label = str(y)\n    pair = 1, 2\n",
           {holds("2:5", "flag", "bool", "flag"), holds("3:5", "raw", "bytes", "raw"),
            holds("4:5", "ratio", "float", "ratio"), holds("5:5", "names", "set", "names"),
            holds("6:5", "label", "str", "label"), holds("7:5", "pair", "tuple", "pair")}},
          // Module level: constants and UPPER_CASE names are left to QX102.
          {"MAX_ITEMS = []\ntimeout = 1.5\nitems = []\n", {holds("3:1", "items", "list", "items")}},
          {"count = 1\ncount = 2\n", {holds("1:1", "count", "int", "count")}},
          // Class bodies, lambdas and comprehensions are other scopes.
          {"class C:\n    items = []\n    def m(self):\n        self.items = []\n", {}},
          {"def f():\n    g = [(w := []) for v in y]\n",
           {holds("2:5", "g", "list", "g"), holds("2:11", "w", "list", "w")}},
          // Only a single Name target with its first value counts.
          {"def f():\n    a, b = [], {}\n    for c in []: pass\n    d = e = []\n    n_int = 1\n    n_int = []\n",
           {}},
          {"def f():\n    seen: set = set()\n    seen_set: set = set()\n", {holds("2:5", "seen", "set", "seen")}},
          // A shadowed builtin's call gives no word.
          {"def f():\n    items = list(y)\n    size = len(y)\ndef list(): pass\n",
           {holds("3:5", "size", "int", "size")}},
          {"def f():\n    caf\xC3\xA9 = []\n    \xC3\xA9 = {}\n",
           {holds("2:5", "caf\xC3\xA9", "list", "caf\xC3\xA9"), holds("3:5", "\xC3\xA9", "dict", "\xC3\xA9")}},
      },
      settings_for({"QX203"}, "strict"));
}

// Positions point at the name, so 'async def fetch' under a decorator reports 2:11 on the def
// line. 'None' gives the word 'none', and subscripts keep their container word. Optional[...] and
// string annotations give no word. 'self' and 'cls' are skipped only as the first parameter of a
// method that is not a staticmethod; at module level they are checked.
TEST(SignatureSuffixes, Table) {
  // Both signature rules are selected together, so each expected list mixes returns and declares
  // lines in position order.
  expect_on_every_tier(
      {
          {"def run() -> None: ...\n", {returns("1:5", "run", "none")}},
          {"def load_dict() -> dict[str, int]: ...\ndef f() -> Optional[int]: ...\ndef g() -> 'list': ...\n",
           {}},
          {"@deco\nasync def fetch() -> list[str]: ...\n", {returns("2:11", "fetch", "list")}},
          {"def count_int(n_int: int) -> int: ...\ndef countint(n_Int: int) -> int: ...\n",
           {returns("2:5", "countint", "int"), declares("2:14", "n_Int", "int")}},
          // The implicit self or cls is never examined; a staticmethod has none.
          {"class C:\n    def scale(self, factor: float): ...\n", {declares("2:21", "factor", "float")}},
          {"class C:\n    def scale(self: int): ...\n    @classmethod\n    def make(cls: type, n_int: int): ...\n",
           {}},
          {"class C:\n    @staticmethod\n    def scale(self: int): ...\n", {declares("3:15", "self", "int")}},
          {"def scale(self: int): ...\n", {declares("1:11", "self", "int")}},
          // '*' and '**' parameters are left alone; positional-only and keyword-only ones are not.
          {"def f(*args: int, **kwargs: str): ...\n", {}},
          {"def f(a, /, b: int, *, c: str): ...\n", {declares("1:13", "b", "int"), declares("1:24", "c", "str")}},
          {"def f(a: tuple[int, ...] = (), *, b: bytes = b'', c: complex = 1j, d: bool = True): ...\n",
           {declares("1:7", "a", "tuple"), declares("1:35", "b", "bytes"), declares("1:51", "c", "complex"),
            declares("1:68", "d", "bool")}},
          // Exempt functions: dunders, main, properties, overloads, framework methods.
          {"class C:\n    @property\n    def size(self, n: int) -> int: ...\n    def __len__(self) -> int: ...\n"
           "    def setUp(self, n: int) -> None: ...\n",
           {}},
          {"def main(argv: list) -> int: ...\n@overload\ndef f(x: str) -> str: ...\n", {}},
          // Type parameters never shadow; a shadowing def, parameter or import does.
          {"def first[T](items: list[T]) -> T: ...\n", {declares("1:14", "items", "list")}},
          {"def pick[list](x_str: list) -> list: ...\n",
           {returns("1:5", "pick", "list"), declares("1:16", "x_str", "list")}},
          {"def f(n: int) -> int: ...\nint = 0\n", {}},
          {"def f(s: str, n: float) -> set: ...\ndef g(str): ...\nfrom m import set\n",
           {declares("1:15", "n", "float")}},
          // Nested defs and methods of nested classes are examined like any other.
          {"def outer_none() -> None:\n    class K:\n        def inner(self, v: str) -> dict: ...\n",
           {returns("3:13", "inner", "dict"), declares("3:25", "v", "str")}},
          {"def f(\n    first: int,\n    \xC3\xA9: str,\n) -> None: ...\n",
           {returns("1:5", "f", "none"), declares("2:5", "first", "int"), declares("3:5", "\xC3\xA9", "str")}},
      },
      settings_for({"QX206", "QX207"}, "strict"));
}

// Each case runs only at the tier its syntax needs: a type parameter default at 3.13 and a
// t-string at 3.14. The t-string value gives no word, while the f-string beside it gives 'str'.
// The local 'list = []' is still reported as a list.
TEST(SuffixRules, TierSyntax) {
  struct TierCase {
    uint32_t minor;
    std::string_view source;
    std::vector<std::string> expected;
  };
  const TierCase cases[] = {
      {13, "def pick[T = int](count: int) -> T: ...\ndef f():\n    list = []\n",
       {declares("1:19", "count", "int"), holds("3:5", "list", "list", "list")}},
      {14, "def f(n: int):\n    a = t'{n}'\n    b = f'{n}'\n",
       {declares("1:7", "n", "int"), holds("3:5", "b", "str", "b")}},
  };
  // Saved and written back as in expect_on_every_tier. Here a failure prints the source instead of
  // a tier trace.
  const uint32_t saved = GRAMMAR_MINOR_VERSION.load();
  for (const TierCase& c : cases) {
    GRAMMAR_MINOR_VERSION.store(c.minor);
    // All three suffix rules are selected at once, so one expected list holds findings from
    // different rules.
    EXPECT_EQ(findings(c.source, settings_for({"QX203", "QX206", "QX207"}, "strict")), c.expected) << c.source;
  }
  GRAMMAR_MINOR_VERSION.store(saved);
}

// Findings appear only when the profile is exactly 'strict', a rule is selected, and neither
// ignore nor a noqa comment removes it.
TEST(SuffixRules, StrictProfileSelectionAndSuppression) {
  const std::string_view source =
      "def run_it(limit: int) -> list:\n"
      "    items = []\n"
      "    sizes = []  # noqa: QX203\n"
      "    return items\n";
  const std::vector<std::string> all = {returns("1:5", "run_it", "list"), declares("1:12", "limit", "int"),
                                        holds("2:5", "items", "list", "items")};
  EXPECT_EQ(findings(source, settings_for({"QX203", "QX206", "QX207"}, "strict")), all);
  // Selecting the prefix 'QX20' gives the same three findings as naming each code.
  EXPECT_EQ(findings(source, settings_for({"QX20"}, "strict")), all);
  // Profile matching is exact: another profile, other case, a trailing space or the empty string
  // all switch these rules off.
  for (std::string_view profile : {"standard", "Strict", "strict ", ""}) {
    EXPECT_EQ(findings(source, settings_for({"QX203", "QX206", "QX207"}, std::string(profile))),
              std::vector<std::string>{})
        << profile;
  }
  Settings some = settings_for({"QX203", "QX206", "QX207"}, "strict");
  // Ignore wins over select for the listed codes, leaving only the parameter finding.
  some.ignore = {"QX206", "QX203"};
  EXPECT_EQ(findings(source, some), std::vector<std::string>{declares("1:12", "limit", "int")});
  // From here only QX207 is selected, so no QX206 finding can appear whatever the noqa says.
  some.select = {"QX207"};
  some.ignore = {};
  // A bare noqa silences every code on its line.
  EXPECT_EQ(findings("def run_it(limit: int) -> list: ...  # noqa\n", some), std::vector<std::string>{});
  // A noqa that names another code leaves the QX207 finding in place.
  EXPECT_EQ(findings("def run_it(limit: int) -> list: ...  # noqa: QX206\n", some),
            std::vector<std::string>{declares("1:12", "limit", "int")});
}

}  // namespace
}  // namespace qm::test
