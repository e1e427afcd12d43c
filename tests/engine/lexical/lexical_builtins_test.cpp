// The builtin name set: built from the embedded list, once, from any thread;
// and every name in it is a name of the interpreters' builtins module.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../../python_runs.hpp"
#include "data/lexical_builtins.hpp"
#include "engine/lexical/lexical_builtins.hpp"
#include "engine/source/name_lines.hpp"

namespace qm {
namespace {

TEST(NameLines, LinesCarriageReturnsAndEmptyLines) {
  EXPECT_EQ(name_lines("a\r\n\nb\n\r\nc"), (std::vector<std::string_view>{"a", "b", "c"}));
  EXPECT_TRUE(name_lines("").empty());
  EXPECT_TRUE(name_lines("\n\n").empty());
}

TEST(LexicalBuiltinsSet, SizeFirstAndLast) {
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

}  // namespace
}  // namespace qm
