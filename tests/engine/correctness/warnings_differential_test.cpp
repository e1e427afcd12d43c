// QK103 and QK107 against the interpreters' own syntax warnings, on generated
// programs where the rules and the warnings mean the same thing:
// - "is" with a literal (every tier): the interpreters warn when an operand of
//   "is" or "is not" is a constant other than None, True, False and "...";
//   3.12 and 3.13 fold signed numbers and tuples of constants into constants
//   first. The operands here are those, names and other expressions; the rule
//   also fires on tuple displays holding names, and the interpreters before
//   3.14 on doubly signed numbers, which the generator leaves out.
// - return, break and continue leaving a finally block (3.14 warns, PEP 765).
//   3.14 says nothing of a return inside a loop of the finally body, which
//   leaves the finally all the same; the generator puts no return there.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../../python_runs.hpp"
#include "check_support.hpp"

namespace qm {
namespace {

// The lines of the interpreter's syntax warnings whose message holds `word`
// (a word without quotes or spaces).
std::set<std::uint32_t> warning_lines(unsigned minor, const std::string& name, const std::string& source,
                                      const std::string& word) {
  const std::string path = std::string(QM_BINARY_DIR) + "/" + name + "_" + std::to_string(minor) + ".py";
  std::ofstream(path, std::ios::binary) << source;
  const std::string command = std::string(QM_PYREF) + " --minor " + std::to_string(minor) + " " +
                              QM_SOURCE_DIR + "/tests/engine/correctness/syntax_warning_lines.py " + path +
                              " " + word;
  std::set<std::uint32_t> lines;
  std::istringstream in(test::command_output(command));
  for (std::uint32_t line; in >> line;) lines.insert(line);
  return lines;
}

std::set<std::uint32_t> finding_lines(const std::string& source, GrammarTier tier, std::string_view code) {
  const auto found = test::correctness_findings(source, tier);
  EXPECT_TRUE(found.has_value()) << found.error();
  std::set<std::uint32_t> lines;
  if (!found) return lines;
  for (const LintFinding& f : *found)
    if (f.code == code) lines.insert(static_cast<std::uint32_t>(f.line));
  return lines;
}

// The lines on which the two sets differ, with their text.
std::string differences(const std::string& source, const std::set<std::uint32_t>& ours,
                        const std::set<std::uint32_t>& theirs) {
  const std::vector<std::string> lines = test::lines_of(source);
  std::string out;
  int shown = 0;
  for (std::uint32_t n = 1; n <= lines.size() && shown < 20; ++n) {
    if (ours.contains(n) == theirs.contains(n)) continue;
    out += (ours.contains(n) ? "only ours, line " : "only the interpreter's, line ") + std::to_string(n) + ": " +
           lines[n - 1] + "\n";
    ++shown;
  }
  return out;
}

TEST(SyntaxWarnings, IdentityWithLiterals) {
  // 3.14 no longer folds signed numbers, nor tuples holding tuples, into
  // constants before it warns: those operands are left to 3.12 and 3.13.
  const std::vector<std::string> folded_before_3_14 = {"-1", "+2", "-1.5", "-2j", "(-1, ())", "(1, (2,))"};
  const std::vector<std::string> constants = {
      "1", "0", "1.5", "1e999", "2j", "'a'", "''", "'a' 'b'", "b'x'", "u'a'", "()", "(1,)", "(1, 'a')",
      "None", "True", "False", "...", "x", "y.z", "-x", "+y", "[1]", "f'a'", "f(1)", "(x)",
  };
  const char* ops[] = {" is ", " is not ", " == ", " < ", " in "};
  for (unsigned minor : {12u, 13u, 14u}) {
    std::vector<std::string> operands = constants;
    if (minor < 14) operands.insert(operands.end(), folded_before_3_14.begin(), folded_before_3_14.end());
    std::mt19937 rng(2026);
    std::string source;
    for (int i = 0; i < 3000; ++i) {
      source += operands[rng() % operands.size()];
      const int n = 1 + static_cast<int>(rng() % 3);
      for (int k = 0; k < n; ++k) source += ops[rng() % 5] + operands[rng() % operands.size()];
      source += "\n";
    }
    const auto expected = warning_lines(minor, "identity_literals", source, "Did");
    EXPECT_GT(expected.size(), 1000u);
    const auto ours = finding_lines(source, tier_for_minor(minor), "QK103");
    EXPECT_TRUE(ours == expected) << "3." << minor << "\n" << differences(source, ours, expected);
  }
}

// A random finally body inside a loop inside a function, so that every
// return, break and continue compiles.
class FinallyBodies {
 public:
  explicit FinallyBodies(unsigned seed) : rng_(seed) {}

  std::string program(int functions) {
    std::string out;
    for (int i = 0; i < functions; ++i) {
      out += "def f" + std::to_string(i) + "():\n for _ in y:\n  try:\n   pass\n  finally:\n";
      block(out, 3, 2, false);
    }
    return out;
  }

 private:
  void line(std::string& out, int indent, const std::string& text) {
    out += std::string(static_cast<std::size_t>(indent), ' ') + text + "\n";
  }
  // One to three statements at `indent`, compound ones nested up to `depth`;
  // `in_loop` when a loop of the finally body holds them.
  void block(std::string& out, int indent, int depth, bool in_loop) {
    const int n = 1 + static_cast<int>(rng_() % 3);
    for (int i = 0; i < n; ++i) statement(out, indent, depth, in_loop);
  }
  void statement(std::string& out, int indent, int depth, bool in_loop) {
    const unsigned pick = depth == 0 ? rng_() % 4 : rng_() % 13;
    switch (pick) {
      case 0: line(out, indent, in_loop ? "pass" : "return"); return;
      case 1: line(out, indent, "break"); return;
      case 2: line(out, indent, "continue"); return;
      case 3: line(out, indent, "g = lambda: 0"); return;
      case 4:
      case 5:
        line(out, indent, pick == 4 ? "for a in b:" : "while c:");
        block(out, indent + 1, depth - 1, true);
        if (rng_() % 2) {
          line(out, indent, "else:");
          block(out, indent + 1, depth - 1, in_loop);
        }
        return;
      case 6:
        line(out, indent, "if c:");
        block(out, indent + 1, depth - 1, in_loop);
        line(out, indent, "else:");
        block(out, indent + 1, depth - 1, in_loop);
        return;
      case 7:
        line(out, indent, "with m:");
        block(out, indent + 1, depth - 1, in_loop);
        return;
      case 8:
      case 9:
        line(out, indent, "try:");
        block(out, indent + 1, depth - 1, in_loop);
        if (pick == 8) {
          line(out, indent, "except E:");
          block(out, indent + 1, depth - 1, in_loop);
        } else {
          // An except* body may not hold return, break or continue at all.
          line(out, indent, "except* E:");
          line(out, indent + 1, "g = lambda: 0");
        }
        if (rng_() % 2) {
          line(out, indent, "finally:");
          block(out, indent + 1, depth - 1, in_loop);
        }
        return;
      case 10:
        line(out, indent, "match v:");
        line(out, indent + 1, "case 1:");
        block(out, indent + 2, depth - 1, in_loop);
        return;
      case 11:
        line(out, indent, "def g():");
        line(out, indent + 1, "for a in b:");
        block(out, indent + 2, depth - 1, true);
        line(out, indent + 1, "return");
        return;
      default:
        line(out, indent, "async def h():");
        line(out, indent + 1, "async for a in b:");
        block(out, indent + 2, depth - 1, true);
        return;
    }
  }

  std::mt19937 rng_;
};

TEST(SyntaxWarnings, LeavingFinally) {
  const std::string source = FinallyBodies(765).program(1500);
  const auto expected = warning_lines(14, "leaving_finally", source, "finally");
  EXPECT_GT(expected.size(), 1000u);
  const auto ours = finding_lines(source, GrammarTier::Py314, "QK107");
  EXPECT_TRUE(ours == expected) << differences(source, ours, expected);
}

}  // namespace
}  // namespace qm
