// QX401 (parameters without an annotation) and QX402 (defs without a return
// annotation; "__init__" only under the strict profile).

#include "check_support.hpp"
#include "support/grammar_version.hpp"

namespace qm::test {
namespace {

// Expected QX401 text, where at is the line:column of the parameter name.
std::string parameter(std::string_view at, std::string_view name, std::string_view def) {
  return std::string(at) + " QX401 Parameter '" + std::string(name) + "' of '" + std::string(def) +
         "' has no type annotation.";
}
// Expected QX402 text, reported at the position of the def's name.
std::string no_return(std::string_view at, std::string_view def) {
  return std::string(at) + " QX402 Function '" + std::string(def) + "' has no return annotation.";
}

// Columns count characters from 1: in def f(é: int, x) the two-byte é is one column, so x is at
// 15, and a tab is one column too, putting x at 8. Only the first parameter of a plain method or
// classmethod is passed over; a staticmethod's self, a later cls and self_ are all reported.
TEST(AnnotationRules, Table) {
  const std::vector<RuleCase> cases = {
      // The implicit self or cls of a method, and nothing else, is passed over.
      {"class C:\n    def m(self, x): ...\n", {no_return("2:9", "m"), parameter("2:17", "x", "m")}},
      {"class C:\n    @staticmethod\n    def m(self, x) -> None: ...\n",
       {parameter("3:11", "self", "m"), parameter("3:17", "x", "m")}},
      {"class C:\n    @classmethod\n    def m(cls, x) -> None: ...\n", {parameter("3:16", "x", "m")}},
      {"class C:\n    def m(self, self_, /, cls) -> None: ...\n",
       {parameter("2:17", "self_", "m"), parameter("2:27", "cls", "m")}},
      {"def m(self, x) -> None: ...\n", {parameter("1:7", "self", "m"), parameter("1:13", "x", "m")}},
      {"class C:\n    def m(*args, **kwargs) -> None: ...\n",
       {parameter("2:12", "args", "m"), parameter("2:20", "kwargs", "m")}},
      {"class C:\n    def m(*, key) -> None: ...\n", {parameter("2:14", "key", "m")}},
      // Every sort of parameter, each at its own position.
      {"def f(a: int, b, *rest, c, **options) -> None: ...\n",
       {parameter("1:15", "b", "f"), parameter("1:19", "rest", "f"), parameter("1:25", "c", "f"),
        parameter("1:30", "options", "f")}},
      {"def f(p, /, _q=1, *, r=2) -> None: ...\n",
       {parameter("1:7", "p", "f"), parameter("1:13", "_q", "f"), parameter("1:22", "r", "f")}},
      {"def f(a: int, *b: str, c: 'x', **d: float) -> int: ...\n", {}},
      // Positions count characters, on whatever line the parameter stands.
      {"def f(\xC3\xA9: int, x) -> None: ...\n", {parameter("1:15", "x", "f")}},
      {"def f(\n    a: int,\n    \xC3\xA9=1, b=2,\n) -> None: ...\n",
       {parameter("3:5", "\xC3\xA9", "f"), parameter("3:10", "b", "f")}},
      {"def f(\tx) -> None: ...\n", {parameter("1:8", "x", "f")}},
      // Return annotations: "__init__" is exempt outside the strict profile, nothing else is.
      {"class C:\n    def __init__(self): ...\n    def __new__(cls): ...\n    def __len__(self): ...\n",
       {no_return("3:9", "__new__"), no_return("4:9", "__len__")}},
      {"def f() -> None: ...\ndef g(): ...\nasync def h(): ...\n", {no_return("2:5", "g"), no_return("3:11", "h")}},
      {"def __init__(): ...\ndef __init___(): ...\n", {no_return("2:5", "__init___")}},
      // Properties, overloads and nested defs get no exemption; lambdas are no defs.
      {"class C:\n    @property\n    def size(self): ...\n", {no_return("3:9", "size")}},
      {"@overload\ndef f(x): ...\n", {no_return("2:5", "f"), parameter("2:7", "x", "f")}},
      {"def outer() -> None:\n    def inner(_x): ...\n    g = lambda y: y\n",
       {no_return("2:9", "inner"), parameter("2:15", "_x", "inner")}},
      // Type parameters and string annotations count as annotations.
      {"def f[T](x: T) -> T: ...\nclass K[T]:\n    def m(self, y: 'T') -> 'T': ...\n", {}},
      {"@deco\nasync def fetch(url) -> None: ...\n", {parameter("2:17", "url", "fetch")}},
  };
  const uint32_t saved = GRAMMAR_MINOR_VERSION.load();
  // The whole table must hold at each tier; SCOPED_TRACE names the tier in any failure.
  for (uint32_t minor : {12u, 13u, 14u}) {
    SCOPED_TRACE("3." + std::to_string(minor));
    GRAMMAR_MINOR_VERSION.store(minor);
    expect_findings(cases, settings_for({"QX4"}));
  }
  // Type parameter defaults are 3.13 syntax, so these cases run at tier 13 alone. x: T = 0 counts
  // as annotated, and only the return is missing.
  GRAMMAR_MINOR_VERSION.store(13);
  expect_findings({{"def f[T = int](x: T = 0): ...\n", {no_return("1:5", "f")}},
                   {"class C[T = str]:\n    def m(self, y: T): ...\n", {no_return("2:9", "m")}}},
                  settings_for({"QX4"}));
  GRAMMAR_MINOR_VERSION.store(saved);
}

// Only the exact profile string strict adds QX402 for __init__: Strict, the empty string and
// strict with a trailing space all behave as the standard profile. The line noqa on grow drops its
// QX402 but not the QX401 for by.
TEST(AnnotationRules, ProfilesSelectionAndSuppression) {
  const std::string_view source =
      "class C:\n"
      "    def __init__(self, size):\n"
      "        pass\n"
      "    def grow(self, by):  # noqa: QX402\n"
      "        pass\n";
  const std::vector<std::string> standard = {parameter("2:24", "size", "__init__"),
                                             parameter("4:20", "by", "grow")};
  EXPECT_EQ(findings(source, settings_for({"QX4"})), standard);
  for (std::string_view profile : {"Strict", "", "strict "})
    EXPECT_EQ(findings(source, settings_for({"QX4"}, std::string(profile))), standard) << profile;
  EXPECT_EQ(findings(source, settings_for({"QX4"}, "strict")),
            (std::vector<std::string>{no_return("2:9", "__init__"), parameter("2:24", "size", "__init__"),
                                      parameter("4:20", "by", "grow")}));
  Settings some = settings_for({"QX"}, "strict");
  // Ignoring every group but QX4, and QX401 as well, leaves only QX402. The QX402 for grow is
  // suppressed on its line, so just the one for __init__ remains.
  some.ignore = {"QX1", "QX2", "QX3", "QX5", "QX401"};
  EXPECT_EQ(findings(source, some), (std::vector<std::string>{no_return("2:9", "__init__")}));
  // A file directive with a code prefix removes every QX4 finding, even under strict.
  EXPECT_EQ(findings("# ruff: noqa: QX4\n" + std::string(source), settings_for({"QX4"}, "strict")),
            std::vector<std::string>{});
}

}  // namespace
}  // namespace qm::test
