// The name-shape groups: single characters (QX201), snake_case and PascalCase
// (QX204), generic words (QX205, strict profile only).

#include "check_support.hpp"

namespace qm::test {
namespace {

// QX201 flags one-character names where they are bound: assignments, import aliases, parameters,
// lambda parameters, comprehension variables and except targets. "_" is exempt, and so is "from m
// import x" with or without a one-character alias. Columns count characters: in "\tx\xC3\xA9, z"
// the tab, x and the two-byte letter take columns 1 to 3, so z is at column 6. An except target is
// reported at the start of its except line.
TEST(ShortNames, Table) {
  expect_findings(
      {
          {"for i in range(3): pass\n", {"1:5 QX201 Name 'i' is a single character; use a meaningful name."}},
          {"for _ in range(3): pass\n", {}},
          {"\xC3\xA9 = compute()\n",
           {"1:1 QX201 Name '\xC3\xA9' is a single character; use a meaningful name."}},
          {"import numpy as n\n", {"1:8 QX201 Name 'n' is a single character; use a meaningful name."}},
          {"from m import x\nfrom m import x as y\n", {}},
          {"import a.b as c\n", {}},  // the imported name's first component is one character
          // Parameters, lambdas, comprehensions, exception names, class attributes.
          {"def run_it(a, *b, c, **d):\n    f = lambda k: k\n    return [q for q in a]\n",
           {"1:12 QX201 Name 'a' is a single character; use a meaningful name.",
            "1:16 QX201 Name 'b' is a single character; use a meaningful name.",
            "1:19 QX201 Name 'c' is a single character; use a meaningful name.",
            "1:24 QX201 Name 'd' is a single character; use a meaningful name.",
            "2:5 QX201 Name 'f' is a single character; use a meaningful name.",
            "2:16 QX201 Name 'k' is a single character; use a meaningful name.",
            "3:19 QX201 Name 'q' is a single character; use a meaningful name."}},
          {"try:\n    pass\nexcept E as e:\n    pass\n",
           {"3:1 QX201 Name 'e' is a single character; use a meaningful name."}},
          // Positions count characters: a tab and a two-byte letter before the name.
          {"if True:\n\tx\xC3\xA9, z = 1, 2\n",
           {"2:6 QX201 Name 'z' is a single character; use a meaningful name."}},
          {"r = 1\r\nif True:\r\n  \xCE\xA9 = 2\r\n",
           {"1:1 QX201 Name 'r' is a single character; use a meaningful name.",
            "3:3 QX201 Name '\xCE\xA9' is a single character; use a meaningful name."}},
          // Type parameters and match captures bind nothing here; a type alias does.
          {"type T[U] = list[U]\nmatch p:\n    case [v]: pass\n",
           {"1:6 QX201 Name 'T' is a single character; use a meaningful name."}},
          {"def outer():\n    global g\n    g = 1\n", {}},
      },
      settings_for({"QX201"}));
}

// QX204 accepts all-caps class names such as API but flags classes with a lowercase start or an
// underscore. Functions must be snake_case, though a single capital like F passes. Inside a class,
// names such as setUp, visit_Name and COLOR pass, while setUp at module level and a local MAX in a
// function are flagged. Three leading underscores are flagged but trailing ones are not. Imports,
// "UserId = int"-style aliases and type parameters are not judged.
TEST(Conventions, Table) {
  expect_findings(
      {
          {"class myThing: pass\nclass My_Thing: pass\nclass API: pass\n",
           {"1:7 QX204 Class 'myThing' should be PascalCase.",
            "2:7 QX204 Class 'My_Thing' should be PascalCase."}},
          {"def Fetch(): pass\ndef F(): pass\n", {"1:5 QX204 Name 'Fetch' should be snake_case."}},
          {"def load_it():\n    MAX = 1\n", {"2:5 QX204 Name 'MAX' should be snake_case."}},
          {"class Box:\n    def setUp(self): ...\n    def visit_Name(self, node): ...\n    def "
           "__init__(self): ...\n"
           "    COLOR = 1\n",
           {}},
          {"def setUp(): ...\n", {"1:5 QX204 Name 'setUp' should be snake_case."}},
          {"timeout = 30\n", {}},  // a module constant: QX102 judges it
          {"___x = compute()\nx__ = compute()\n", {"1:1 QX204 Name '___x' should be snake_case."}},
          {"caf\xC3\xA9 = compute()\n", {"1:1 QX204 Name 'caf\xC3\xA9' should be snake_case."}},
          {"import Foo\nfrom m import Bar as Baz\n", {}},
          {"UserId = int\nOpt = int | None\nuserId = int\n",
           {"3:1 QX204 Name 'userId' should be snake_case."}},
          {"def run_it():\n    class inner: pass\n", {"2:11 QX204 Class 'inner' should be PascalCase."}},
          {"__ = compute()\n__all__ = []\n", {}},
          {"async def Fetch_rows(): pass\n", {"1:11 QX204 Name 'Fetch_rows' should be snake_case."}},
          {"@deco\ndef Run(): pass\n", {"2:5 QX204 Name 'Run' should be snake_case."}},
          {"type Vec = list[float]\nclass K[T]: pass\n", {}},
      },
      settings_for({"QX204"}));
}

// QX205 flags "data" and "value" only under the profile "strict". It ignores "Data" and an
// imported module named data.
TEST(GenericNames, StrictProfileOnly) {
  const std::string_view source = "data = load()\nData = 1\nimport data\ndef run_it(value): pass\n";
  EXPECT_EQ(findings(source, settings_for({"QX205"}, "strict")),
            (std::vector<std::string>{"1:1 QX205 Name 'data' is generic; describe what it holds.",
                                      "4:12 QX205 Name 'value' is generic; describe what it holds."}));
  EXPECT_EQ(findings(source, settings_for({"QX205"})), std::vector<std::string>{});
  // The prefix "QX" selects every code, yet the profile "Strict" still does not turn on QX205.
  for (const std::string& f : findings(source, settings_for({"QX"}, "Strict"))) {
    EXPECT_EQ(f.find("QX205"), std::string::npos) << f;  // the profile's name is exact
  }
}

}  // namespace
}  // namespace qm::test
