// QX202 and the predicates over definitions that several groups share.

#include "check_support.hpp"
#include "engine/rules/name_lists.hpp"
#include "parser/grammar/parse.hpp"

namespace qm::test {
namespace {

// Builds the QX202 message tail; callers prepend position and code, as in "1:5 QX202 " +
// verb("value").
std::string verb(std::string_view name) {
  return "Function '" + std::string(name) + "' should start with a verb describing its operation.";
}

// The first word after leading underscores must be a listed verb, matched by case. So getValue,
// GET_value, fetch2 and names made only of underscores fail. Framework names such as setUp pass
// only as direct class methods, not at module level or under an if. The property, cached_property,
// setter and overload decorators exempt a def; cache does not.
TEST(VerbNames, Table) {
  expect_findings(
      {
          {"def get_value(): ...\ndef _build(): ...\ndef is_ready(): ...\n", {}},
          {"def value(): ...\n", {"1:5 QX202 " + verb("value")}},
          {"async def fetch_rows(): ...\nasync def rows(): ...\n", {"2:11 QX202 " + verb("rows")}},
          {"def getValue(): ...\ndef GET_value(): ...\ndef __(): ...\n",
           {"1:5 QX202 " + verb("getValue"), "2:5 QX202 " + verb("GET_value"), "3:5 QX202 " + verb("__")}},
          {"def main(): ...\ndef __init__(self): ...\n", {}},
          {"class C:\n    def setUp(self): ...\n    def tearDownClass(cls): ...\n    def visit_Call(self, "
           "n): ...\n",
           {}},
          {"def setUp(): ...\n", {"1:5 QX202 " + verb("setUp")}},
          {"@property\ndef a1(): ...\n@functools.cached_property\ndef a2(): ...\n@x.setter\ndef a3(): ...\n"
           "@overload\ndef a4(): ...\n@cache\ndef a5(): ...\n",
           {"10:5 QX202 " + verb("a5")}},
          {"def fetch2(): ...\ndef API_get(): ...\ndef _(): ...\n",
           {"1:5 QX202 " + verb("fetch2"), "2:5 QX202 " + verb("API_get"), "3:5 QX202 " + verb("_")}},
          {"def \xC3\xA9"
           "crire(): ...\n",
           {"1:5 QX202 " + verb("\xC3\xA9"
                                "crire")}},
          // A method under an if in a class body is no direct method: setUp is judged.
          {"class C:\n    if X:\n        def setUp(self): ...\n", {"3:13 QX202 " + verb("setUp")}},
          {"class C:\n    def run(self):\n        def helper(): ...\n", {"3:13 QX202 " + verb("helper")}},
      },
      settings_for({"QX202"}));
}

// Pins the sizes of the three name lists, so any edit to a list must update these counts. Entries
// are stored as written, including the pattern 'visit_*', and lookup is case-sensitive.
TEST(NameLists, SizesAndEnds) {
  EXPECT_EQ(generic_binding_names().size(), 17u);
  EXPECT_EQ(framework_method_names().size(), 11u);
  EXPECT_EQ(function_name_verbs().size(), 482u);
  for (std::string_view w : {"bar", "var"}) EXPECT_TRUE(generic_binding_names().contains(w)) << w;
  for (std::string_view w : {"asyncSetUp", "visit_*"}) EXPECT_TRUE(framework_method_names().contains(w)) << w;
  for (std::string_view w : {"accept", "zip"}) EXPECT_TRUE(function_name_verbs().contains(w)) << w;
  EXPECT_FALSE(function_name_verbs().contains("Get"));
}

// Lines split on CRLF or LF, and the last line needs no terminator. A line is a comment only when
// '#' is its first byte. Surrounding whitespace, including the bytes before 'beta' and its tab, is
// trimmed after that test, so '  # x' is kept as '# x'. Blank lines and the repeated 'alpha' add
// nothing.
TEST(NameLists, BuildNameSet) {
  const NameSet set = build_name_set(
      "# comment\r\n  # x\r\n\r\nalpha\r\n\xE2\x80\x83"
      "beta\t\r\nalpha\ngamma");
  EXPECT_EQ(set, (NameSet{"# x", "alpha", "beta", "gamma"}));
}

// 'visit_' is matched as a prefix, so bare 'visit_' counts but 'visit' does not. Other names match
// whole and by case.
TEST(NameLists, FrameworkMethods) {
  EXPECT_TRUE(is_framework_method("visit_"));
  EXPECT_TRUE(is_framework_method("visit_Name"));
  EXPECT_TRUE(is_framework_method("setUpClass"));
  EXPECT_FALSE(is_framework_method("visit"));
  EXPECT_FALSE(is_framework_method("setup"));
}

Module parse(std::string_view source) {
  auto parsed = parse_module_body(source);
  EXPECT_TRUE(parsed.has_value());
  return std::move(*parsed);
}

// Decorator names join attribute chains with dots, reduce a call to its callee and give an empty
// string for a subscript. A bare 'staticmethod' decorator removes the implicit first parameter,
// while 'builtins.staticmethod' does not. A false second argument or a zero third argument also
// gives false.
TEST(DefinitionPredicates, DecoratorNamesAndImplicitFirstParameter) {
  Module m =
      parse("@a.b\n@c(1)\n@d.e.f(g)\n@h[0]\n@staticmethod\n@builtins.staticmethod\ndef f(self, x): pass\n");
  const Stmt& def = *m.body[0];
  EXPECT_EQ(decorator_names(def.as<ast::FunctionDef>().decorator_list),
            (std::vector<std::string>{"a.b", "c", "d.e.f", "", "staticmethod", "builtins.staticmethod"}));
  EXPECT_FALSE(has_implicit_first_parameter(def, true, 2));
  Module plain = parse("@classmethod\n@builtins.staticmethod\ndef f(cls, x): pass\n");
  EXPECT_TRUE(has_implicit_first_parameter(*plain.body[0], true, 2));
  EXPECT_FALSE(has_implicit_first_parameter(*plain.body[0], true, 0));
  EXPECT_FALSE(has_implicit_first_parameter(*plain.body[0], false, 2));
  Module other = parse("x = 1\n");
  // is_exempt_function throws InternalFailure when given a statement that is not a def.
  EXPECT_THROW(is_exempt_function(*other.body[0], false), InternalFailure);
  EXPECT_FALSE(has_implicit_first_parameter(*other.body[0], false, 1));  // decided before the def is read
}

}  // namespace
}  // namespace qm::test
