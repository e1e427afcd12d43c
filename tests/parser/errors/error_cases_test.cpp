// Refused programs against the reference interpreters, from case files: every
// `*.cases` file of this folder holds one program a line, and each program must
// get, at every tier, the interpreter's answer (its message, line and offset
// when refused, its tree when accepted).
//
// Case-file lines:
//   # a comment                     (blank lines are skipped too)
//   <program>                       escapes: \n \r \t \f \\ (nothing else)
//   <program> ## deliberate: <why>  refused by both, message or place differs
//                                   on purpose: only the refusal is compared
//   <program> ## tiers: 13 14       compared at those tiers only
// A program is one line of the file, so "##" cannot appear in one; write the
// program so that it needs none.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../snippet_answers.hpp"
#include "support/grammar_version.hpp"
#include "parser/grammar/parse.hpp"

namespace {

namespace fs = std::filesystem;

struct Case {
  std::string file;
  unsigned line = 0;
  std::string text;
  std::string deliberate;           // the reason, when the difference is deliberate
  std::vector<unsigned> tiers;      // minor versions; empty means all
};

std::string unescape(const std::string& s, const std::string& where) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (++i == s.size()) throw std::runtime_error(where + ": backslash at the end of the line");
    switch (s[i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'f': out += '\f'; break;
      case '\\': out += '\\'; break;
      default: throw std::runtime_error(where + ": unknown escape \\" + s[i]);
    }
  }
  return out;
}

std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

std::vector<Case> read_cases() {
  std::vector<Case> cases;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(QM_SOURCE_DIR) / "tests/parser/errors")) {
    if (e.path().extension() == ".cases") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    unsigned n = 0;
    for (std::string line; std::getline(in, line);) {
      ++n;
      if (trim(line).empty() || line.starts_with("#")) continue;
      Case c;
      c.file = path.filename().string();
      c.line = n;
      const std::string where = c.file + ":" + std::to_string(n);
      std::string program = line;
      if (std::size_t mark = line.find(" ## "); mark != std::string::npos) {
        program = line.substr(0, mark);
        const std::string note = trim(line.substr(mark + 4));
        if (note.starts_with("deliberate:")) {
          c.deliberate = trim(note.substr(11));
        } else if (note.starts_with("tiers:")) {
          std::istringstream tiers(note.substr(6));
          for (unsigned m; tiers >> m;) c.tiers.push_back(m);
        } else {
          throw std::runtime_error(where + ": unknown note: " + note);
        }
      }
      c.text = unescape(program, where);
      cases.push_back(std::move(c));
    }
  }
  return cases;
}

void check_tier(unsigned minor) {
  const std::vector<Case> all = read_cases();
  std::vector<Case> cases;
  for (const Case& c : all) {
    if (c.tiers.empty() || std::find(c.tiers.begin(), c.tiers.end(), minor) != c.tiers.end()) cases.push_back(c);
  }
  ASSERT_FALSE(cases.empty());
  std::vector<std::string> programs;
  for (const Case& c : cases) programs.push_back(c.text);
  const auto expected = qm::testing::interpreter_answers(minor, programs, "error_cases");
  ASSERT_EQ(expected.size(), cases.size()) << "the interpreter's oracle did not answer for every case";
  const qm::GrammarTier tier = qm::tier_for_minor(minor);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    if (expected[i] == "GAVEUP") continue;
    const std::string got = qm::testing::our_answer(c.text, tier);
    const std::string where = c.file + ":" + std::to_string(c.line);
    if (!c.deliberate.empty()) {
      EXPECT_TRUE(expected[i].starts_with("ERR\t")) << where << ": the interpreter accepts a deliberate case";
      EXPECT_TRUE(got.starts_with("ERR\t")) << where << ": accepted: " << c.text;
      EXPECT_NE(got, expected[i]) << where << ": no longer differs; drop its deliberate note";
      continue;
    }
    EXPECT_EQ(got, expected[i]) << where << ": " << c.text;
  }
}

TEST(ErrorCasesAgainstInterpreter, Python312) { check_tier(12); }
TEST(ErrorCasesAgainstInterpreter, Python313) { check_tier(13); }
TEST(ErrorCasesAgainstInterpreter, Python314) { check_tier(14); }

}  // namespace
