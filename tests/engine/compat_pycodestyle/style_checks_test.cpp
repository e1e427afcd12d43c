// The syntax-tree style checks (E401, E711-E714, E721, E722, E731, E741-E743)
// over small programs at every grammar tier that accepts them.
#include <functional>

#include "../../deep_forms.hpp"
#include "engine/compat_pycodestyle/style_checks.hpp"
#include "style_support.hpp"
#include "support/stack_thread.hpp"

namespace qm {
namespace {

using test::Case;

// Selects only the tree checks' codes; with the lexical report unset, the pass resolves names
// itself when E721 needs them.
const test::StyleRun TREE_ONLY{false, false, true, {}};

TEST(StyleChecks, SingletonComparisons) {
  // A None or boolean beside == or != is reported, also in comprehensions, default values and
  // f-string fields, but not when the other operand is itself a literal. In a chain, a < None == b
  // gives nothing, so the operator that counts is the one on None's left when there is one.
  test::run_cases(
      {
          {"x == None\n", {{"E711", "None"}}},
          {"None == None\n", {{"E711", "None"}, {"E711", "None", 2}}},
          {"x != None\n", {{"E711", "None"}}},
          {"if f(x == True):\n    pass\n", {{"E712", "x =="}}},
          {"True == False\n", {{"E712", "True"}}},
          {"x != False\n", {{"E712", "x"}}},
          {"'a' == None\nNone == 1\n1 == True\n... == None\nb'' != None\n1.5 == None\n1j == False\n", {}},
          {"x == y == None\n", {{"E711", "None"}}},
          {"None == x == y\n", {{"E711", "None"}}},
          {"a < None == b\n", {}},
          {"a == None == 1\n", {{"E711", "None"}}},
          {"a is None\na is not True\nNone in x\n", {}},
          {"y = [v for v in w if v == None]\n", {{"E711", "None"}}},
          {"def f(a=(x == None)): ...\n", {{"E711", "None"}}},
          {"x = f'{a == None}'\n", {{"E711", "None"}}},
      },
      TREE_ONLY);
}

TEST(StyleChecks, NegatedTests) {
  // Only a single in or is under not is reported; a longer chain, is not, not in and == are passed
  // over, while parentheses and a doubled not do not hide the test.
  test::run_cases(
      {
          {"not x in y\n", {{"E713", "x in"}}},
          {"not x is y\n", {{"E714", "x is"}}},
          {"z = not (x in y) and z\n", {{"E713", "x in"}}},
          {"not x in y in z\nnot x is not y\nnot x == y\nnot x not in y\n", {}},
          {"if not (a == None):\n    pass\n", {{"E711", "None"}}},
          {"not not x in y\n", {{"E713", "x in"}}},
      },
      TREE_ONLY);
}

// Without classes from the lexical resolution (the pass is handed an empty
// report), any binding anywhere in the module counts as rebinding.
TEST(StyleChecks, TypeComparisons) {
  test::StyleRun run = TREE_ONLY;
  // An engaged report, even an empty one, is handed to the pass by pointer, so the pass does not
  // resolve names itself.
  run.lexical = LexicalReport{};
  // Imports, for targets, defs, parameters, comprehension variables and del count as rebinding the
  // built-in; global, except-as names, match captures and type parameters do not. A dtype
  // attribute on one side passes over only that operator of a chain.
  test::run_cases(
      {
          {"if type(x) == type(y):\n    pass\n", {{"E721", "type(x)"}}},
          {"type = 3\nif type(x) == type(y):\n    pass\n", {}},
          {"type(x) == y.dtype\nx.dtype == int\nx.dtype() == int\n", {}},
          {"x == int == str\n", {{"E721", "x"}}},
          {"x == builtins.int\nx == typing.Type\nx is int\nisinstance(a, int)\n", {}},
          {"x == type\n", {{"E721", "x"}}},
          {"x != ValueError\n", {{"E721", "x"}}},
          // One operator with a dtype is passed over; a later one still counts.
          {"a.dtype == int == b\n", {{"E721", "a"}}},
          {"a < int == b\n", {{"E721", "a"}}},
          {"a == b < int\n", {}},
          {"def f():\n    del int\nx == int\n", {}},
          {"import int\nx == int\n", {}},
          {"for int in y: pass\nx == int\n", {}},
          {"def int(): ...\nx == int\n", {}},
          {"def f(int): ...\nx == int\n", {}},
          {"import os.path as str\nx == str\n", {}},
          {"import float.x\nx == float\n", {}},
          {"[0 for dict in y]\nx == dict\n", {}},
          {"global int\nx == int\n", {{"E721", "x =="}}},
          {"try: pass\nexcept E as int: pass\nx == int\n", {{"E721", "x =="}}},
          {"match y:\n    case [int]: pass\nx == int\n", {{"E721", "x =="}}},
          {"def f[int](): ...\nx == int\n", {{"E721", "x =="}}},
      },
      run);
}

TEST(StyleChecks, TypeComparisonsWithNameClasses) {
  // The lexical analysis gives each use's class; a use it does not list is not
  // a built-in.
  test::StyleRun run = TREE_ONLY;
  run.lexical = LexicalReport{
      {{"int", "builtin_or_implicit", 1, 6}, {"int", "local", 2, 6}, {"int", "builtin_or_implicit", 3, 1}}, {}};
  test::run_cases({{"x == int\nx == int\nint == x\nx == int\n", {{"E721", "x"}, {"E721", "int =="}}}}, run);
}

TEST(StyleChecks, TypeComparisonScan) {
  // has_type_comparison is a quick scan broader than E721. It accepts a == b < int, a dtype
  // operand and a rebound type, all of which the check itself passes over, and it finds
  // comparisons nested in classes, comprehensions and match guards.
  const struct {
    const char* source;
    bool expected;
  } cases[] = {
      {"a == b < int\n", true},
      {"a < int\n", false},
      {"isinstance(a, int)\n", false},
      {"x.dtype == int\n", true},
      {"type = 1\nif type(a) != b: pass\n", true},
      {"def f():\n    class C:\n        x = [y for y in z if y == type(q)]\n", true},
      {"x == builtins.int\n", false},
      {"match y:\n    case C(int) if a == int: pass\n", true},
  };
  for (const auto& c : cases) {
    Parser p = Parser::create(c.source, GrammarTier::Py312);
    auto m = std::move(p).parse_module();
    ASSERT_TRUE(m) << c.source;
    bool any = false;
    // The || stops scanning once one statement matches; only the overall answer is checked.
    for (const Stmt* s : m->body) any = any || has_type_comparison(*s);
    EXPECT_EQ(any, c.expected) << c.source;
  }
}

TEST(StyleChecks, BareExcept) {
  // Only a bare raise standing directly in the handler's body excuses a bare except. A raise under
  // an if or a raise of a named exception does not, and of several handlers only the bare one is
  // reported.
  test::run_cases(
      {
          {"try:\n    pass\nexcept:\n    log()\n    raise\n", {}},
          {"try:\n    pass\nexcept:\n    if bad:\n        raise\n", {{"E722", "except"}}},
          {"try:\n    pass\nexcept:\n    raise E\n", {{"E722", "except"}}},
          {"try:\n    pass\nexcept Exception:\n    pass\n", {}},
          {"def f():\n    try:\n        pass\n    except ValueError:\n        pass\n    except:\n        "
           "pass\n",
           {{"E722", "except:"}}},
      },
      TREE_ONLY);
}

TEST(StyleChecks, LambdaAssignments) {
  // Only a lone name target, with or without an annotation, is reported, also in class bodies and
  // with the lambda in parentheses. Attribute, subscript, chained and tuple targets, and an
  // annotation without a value, pass.
  test::run_cases(
      {
          {"f = lambda: 0\n", {{"E731", "f"}}},
          {"f: Callable = lambda: 0\n", {{"E731", "f"}}},
          {"f.x = lambda: 0\na = b = lambda: 0\nf: Callable\nf[0] = lambda: 0\nf, g = lambda: 0, 1\n", {}},
          {"class C:\n    f = lambda self: 0\n", {{"E731", "f ="}}},
          {"f = (lambda: 0)\n", {{"E731", "f"}}},
      },
      TREE_ONLY);
}

TEST(StyleChecks, Imports) {
  // Only import statements with more than one name are reported, at any nesting; a from-import
  // with several names is not.
  test::run_cases(
      {
          {"import os, sys\n", {{"E401", "import"}}},
          {"import os\nfrom os import path, sep\n", {}},
          {"if x:\n    import a.b as c, d\n", {{"E401", "import"}}},
      },
      TREE_ONLY);
}

TEST(StyleChecks, AmbiguousNames) {
  // E741 covers parameters of every kind, global and nonlocal names, except-as names, and
  // assignment, augmented, for, with, walrus and comprehension targets. It also covers starred
  // parts of unpacking and type aliases, while imports, del, match captures and type parameters
  // are passed over. Class names get E742 and function names E743.
  test::run_cases(
      {
          {"def f(l, *O, **I): ...\n", {{"E741", "l"}, {"E741", "O"}, {"E741", "I"}}},
          {"def f(a, /, l=1, *, O: int = 2): ...\n", {{"E741", "l"}, {"E741", "O"}}},
          {"g = lambda l: l\n", {{"E731", "g"}, {"E741", "l:"}}},
          {"def l(): ...\n", {{"E743", "l"}}},
          {"async  def  I(): ...\n", {{"E743", "I"}}},
          {"class I: ...\n", {{"E742", "I"}}},
          {"@d\nclass O(B): ...\n", {{"E742", "O"}}},
          {"def f():\n    global l\n", {{"E741", "l\n"}}},
          {"def f():\n    l = 1\n    a = 2\n    def g():\n        nonlocal a, l\n",
           {{"E741", "l ="}, {"E741", "l\n"}}},
          {"try: pass\nexcept ValueError as l: pass\n", {{"E741", "l:"}}},
          {"try: pass\nexcept lookup_error as l: pass\n", {{"E741", "l:"}}},
          {"l = 1\nl += 1\nfor l in x: pass\nwith f() as l: pass\n(l := 1)\n[0 for l in x]\n",
           {{"E741", "l"},
            {"E741", "l", 2},
            {"E741", "l in"},
            {"E741", "l:"},
            {"E741", "l :="},
            {"E741", "l in x]"}}},
          {"a, (b, *I) = c\nx.l = 1\nx[l] = 2\n", {{"E741", "I"}}},
          {"type l = int\n", {{"E741", "l"}}},
          {"import l\nfrom m import x as l\ndel l\nprint(l)\n", {}},
          {"match x:\n    case [l]: pass\n    case {'a': O, **I}: pass\n", {}},
          {"def f[l](): ...\nclass C[O]: ...\n", {}},
          // Columns count characters.
          {"\xc3\xa9 = 1; l = 2\n", {{"E741", "l"}}},
      },
      TREE_ONLY);
}

TEST(StyleChecks, MessagesAndAnchors) {
  // One program with one finding of each tree check, each on its own line, pins the message text,
  // code and position.
  const std::string text =
      "import a, b\nx == None\nx == True\nnot a in b\nnot a is b\ntype(a) == type(b)\n"
      "try: pass\nexcept: pass\nf = lambda: 0\nl = 1\nclass I: ...\ndef O(): ...\n";
  const auto found = test::lint_pass_findings(text, test::codes_of(STYLE_CODES), {.tier = GrammarTier::Py312});
  ASSERT_TRUE(found.has_value()) << found.error();
  std::vector<LintFinding> out;
  for (const LintFinding& f : *found)
    if (f.code.starts_with("E")) out.push_back(f);
  const std::string ambiguous = "Ambiguous variable name; l, O and I look like 1 and 0.";
  // Columns are 1-based: E711 points at None, E713 and E714 at the operand after not, E742 and
  // E743 at the name, and E712 and E721 at the start of the comparison.
  const std::vector<LintFinding> expected = {
      {"Multiple imports on one line.", "E401", 1, 1, 0},
      {"Comparison to None should use 'is' or 'is not'.", "E711", 2, 6, 0},
      {"Avoid equality comparisons to True or False; test the value itself.", "E712", 3, 1, 0},
      {"Membership tests should use 'not in'.", "E713", 4, 5, 0},
      {"Identity tests should use 'is not'.", "E714", 5, 5, 0},
      {"Use 'is' or isinstance() to compare types.", "E721", 6, 1, 0},
      {"Do not use a bare except.", "E722", 8, 1, 0},
      {"Do not assign a lambda expression; use a def.", "E731", 9, 1, 0},
      {ambiguous, "E741", 10, 1, 0},
      {ambiguous, "E742", 11, 7, 0},
      {ambiguous, "E743", 12, 5, 0},
  };
  EXPECT_EQ(out, expected);
}

// Joins n copies of s; an n of zero or less gives the empty string.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}


// Every walk (the checks, the quick scan, the bound names and the soft-keyword
// positions) goes as deep as the parser lets a tree grow, on the analysis stack.
TEST(StyleChecks, DeepTrees) {
  // Each shape nests one construct n times, and the test requires at least one finding from each
  // at the deepest depth the parser accepts.
  const std::function<std::string(int)> shapes[] = {
      [](int n) { return "x = " + repeat("not ", n) + "a in b\n"; },
      [](int n) { return "X = (" + repeat("1 + ", n) + "type(a) == int)\n"; },
      [](int n) { return "h = " + repeat("lambda l: ", n) + "g()\n"; },
      [](int n) { return "v = " + repeat("[w for l in ", n) + "z" + repeat("]", n) + "\n"; },
      [](int n) { return "y = " + repeat("-", n) + "1 == None\n"; },
      [](int n) { return "a = " + repeat("(b := ", n) + "x == True" + repeat(")", n) + "\n"; },
      [](int n) { return "match x:\n    case 1:\n        z = " + repeat("not ", n) + "x != None\n"; },
  };
  // Each shape is tried at the 3.12, 3.13 and 3.14 tiers, mapped through tier_for_minor.
  for (unsigned minor : {12u, 13u, 14u}) {
  for (const auto& make : shapes) {
    // deepest_accepted gives the largest depth the parser accepts at that minor, and the shape is
    // rebuilt at that depth.
    const std::string source = make(static_cast<int>(test::deepest_accepted(
        [&](std::size_t n) { return make(static_cast<int>(n)); }, minor, make(1).substr(0, 40))));
    // Guards that the depth search produced a large tree rather than a trivial one.
    ASSERT_GT(source.size(), 1000u) << make(1);
    std::vector<std::string> found;
    bool scanned = false;
    // All walks run on a thread with the analysis stack, and the run must finish there.
    ASSERT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, [&] {
      found = test::style_findings(source, tier_for_minor(minor));
      auto m = parse_module_body(source);
      // Putting the call first scans every statement instead of stopping at the first match.
      for (const Stmt* s : m->body) scanned = has_type_comparison(*s) || scanned;
    }));
    // Only the shape holding type( should scan as having a type comparison.
    EXPECT_EQ(scanned, source.find("type(") != std::string::npos) << make(1);
    ASSERT_FALSE(found.empty()) << make(1);
    // A parse error comes back as the only entry, so the first entry must not be one.
    EXPECT_EQ(found[0].find("parse error"), std::string::npos) << found[0];
  }
  }
}

}  // namespace
}  // namespace qm
