// The builtin name set: built from the embedded list, once, from any thread;
// and every name in it is a name of the interpreters' builtins module.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../../python_runs.hpp"
#include "data/lexical_builtins.hpp"
#include "data/tier_builtins.hpp"
#include "engine/lexical/lexical_builtins.hpp"
#include "engine/source/name_lines.hpp"
#include "support/grammar_version.hpp"

namespace qm {
namespace {

TEST(NameLines, LinesCarriageReturnsAndEmptyLines) {
  EXPECT_EQ(name_lines("a\r\n\nb\n\r\nc"), (std::vector<std::string_view>{"a", "b", "c"}));
  EXPECT_TRUE(name_lines("").empty());
  EXPECT_TRUE(name_lines("\n\n").empty());
}

TEST(LexicalBuiltinsSet, SizeFirstAndLast) {
  GRAMMAR_MINOR_VERSION.store(12);
  const auto names = name_lines(LEXICAL_BUILTINS_TEXT);
  ASSERT_EQ(names.size(), 157u);
  EXPECT_EQ(names.front(), "ArithmeticError");
  EXPECT_EQ(names.back(), "zip");
  EXPECT_EQ(LEXICAL_BUILTINS.names().size(), 157u);
  for (const char* n : {"ArithmeticError", "zip", "__build_class__", "None", "copyright", "EncodingWarning"})
    EXPECT_TRUE(LEXICAL_BUILTINS.contains(n)) << n;
  // Exact text: no prefixes, no case folding, no module attributes that are
  // not in the list.
  for (const char* n : {"zi", "Zip", "zip ", "", "__file__", "__path__", "PythonFinalizationError"})
    EXPECT_FALSE(LEXICAL_BUILTINS.contains(n)) << n;
}

// The builtins that later interpreters add count from their version on.
TEST(LexicalBuiltinsSet, NamesAddedByLaterInterpreters) {
  for (unsigned minor : {12u, 13u, 14u}) {
    GRAMMAR_MINOR_VERSION.store(minor);
    EXPECT_EQ(LEXICAL_BUILTINS.contains("PythonFinalizationError"), minor >= 13) << minor;
    EXPECT_EQ(LEXICAL_BUILTINS.contains("_IncompleteInputError"), minor >= 13) << minor;
    EXPECT_TRUE(LEXICAL_BUILTINS.contains("zip")) << minor;
    EXPECT_FALSE(LEXICAL_BUILTINS.contains("PythonFinalizationErro")) << minor;
    EXPECT_FALSE(LEXICAL_BUILTINS.contains("")) << minor;
  }
  GRAMMAR_MINOR_VERSION.store(12);
}

TEST(LexicalBuiltinsSet, FirstUseFromManyThreadsBuildsOneSet) {
  std::vector<const void*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = &LEXICAL_BUILTINS.names(); });
  for (auto& t : threads) t.join();
  for (const void* p : seen) EXPECT_EQ(p, seen[0]);
}

// Every listed name is an attribute of each interpreter's builtins module (the
// site module adds copyright, credits, exit, help, license and quit).
TEST(LexicalBuiltinsSet, NamesOfTheInterpretersBuiltins) {
  const std::string script = "import builtins, sys\nnames = set(dir(builtins))\n"
                             "for line in open(sys.argv[1]):\n"
                             "    name = line.strip()\n"
                             "    if name and name not in names: print(name)\n"
                             "print('done')\n";
  std::string input;
  for (std::string_view n : name_lines(LEXICAL_BUILTINS_TEXT)) input += std::string(n) + "\n";
  for (unsigned minor : {12u, 13u, 14u}) {
    const auto lines = test::python_output_lines(minor, "lexical_builtins", script, input);
    EXPECT_EQ(lines, std::vector<std::string>{"done"}) << "3." << minor;
  }
}

// With the additions of its version, the list is each interpreter's builtins
// module, in both directions; the 3.14 build (pyodide) adds one name of its own.
TEST(LexicalBuiltinsSet, ListAndAdditionsAreEachInterpretersBuiltins) {
  const std::string script = "import builtins, sys\nnames = set(dir(builtins))\n"
                             "listed = set(open(sys.argv[1]).read().split())\n"
                             "for name in sorted(names - listed): print('unlisted', name)\n"
                             "for name in sorted(listed - names): print('missing', name)\n"
                             "print('done')\n";
  std::string input;
  for (std::string_view n : name_lines(LEXICAL_BUILTINS_TEXT)) input += std::string(n) + "\n";
  const std::vector<std::pair<unsigned, std::string_view>> tiers = {
      {12u, ""}, {13u, BUILTINS_ADDED_AT_313_TEXT}, {14u, BUILTINS_ADDED_AT_314_TEXT}};
  for (const auto& [minor, added] : tiers) {
    input += added;
    std::vector<std::string> expected;
    if (minor == 14) expected.push_back("unlisted ___EvalCodeResultException");
    expected.push_back("done");
    EXPECT_EQ(test::python_output_lines(minor, "tier_builtins", script, input), expected) << "3." << minor;
  }
}

}  // namespace
}  // namespace qm
