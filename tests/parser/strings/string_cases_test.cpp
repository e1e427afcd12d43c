// Small programs of string atoms, f-strings and t-strings (cases.txt), parsed at
// each grammar tier and compared with what the reference interpreter of that
// tier gives (expected_312.txt, expected_313.txt, expected_314.txt, written by
// tools/strings_expected.py): the tree dump and every node position, or the
// syntax error's message, line and column.

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/grammar_version.hpp"
#include "support/parse_error.hpp"
#include "parser/ast/dump.hpp"
#include "parser/grammar/parser.hpp"

// The conformance driver's position writer: the same walk the interpreter side makes.
#include "../../conformance/positions.cpp"

namespace qm {
namespace {

struct Case {
  std::string name;
  std::string source;
};

struct Expected {
  std::string name;
  std::string status;  // "ok", "error" or "other"
  std::string first;   // dump, or message
  std::string second;  // positions, or "LINE OFFSET"
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

std::vector<Case> read_cases(const std::string& path) {
  std::vector<Case> cases;
  std::vector<std::string> lines = split_lines(read_file(path));
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (const std::string& line : lines) {
    if (line.starts_with("==== ")) {
      cases.push_back(Case{line.substr(5), {}});
      continue;
    }
    if (cases.empty()) continue;
    Case& c = cases.back();
    c.source += line;
    c.source += '\n';
  }
  for (Case& c : cases) {
    if (!c.source.empty()) c.source.pop_back();  // the line feed before the next case
    if (c.name.ends_with("[crlf]")) {
      std::string crlf;
      for (char ch : c.source) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
      }
      c.source = crlf;
    }
  }
  return cases;
}

std::vector<Expected> read_expected(const std::string& path) {
  std::vector<Expected> out;
  std::vector<std::string> lines = split_lines(read_file(path));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].starts_with("==== ")) continue;
    Expected e;
    e.name = lines[i].substr(5);
    e.status = i + 1 < lines.size() ? lines[i + 1] : "";
    if (e.status != "other") {
      e.first = i + 2 < lines.size() ? lines[i + 2] : "";
      e.second = i + 3 < lines.size() ? lines[i + 3] : "";
    }
    out.push_back(std::move(e));
  }
  return out;
}

// Cases whose expected result comes from a rule outside the string grammar that
// the parser does not have yet, or from an interpreter quirk not reproduced;
// they still run (they must not crash).
struct KnownGap {
  std::string_view name;
  unsigned tiers;  // bit n: GrammarTier n
  std::string_view reason;
};
constexpr KnownGap KNOWN_GAPS[] = {
    {"conditional without orelse", 0b100, "3.14's second-pass rule for 'else' without an expression"},
    {"t-string then bytes", 0b011, "second pass does not parse a string right after a name (t is no prefix)"},
    {"t-string escape error", 0b011, "second pass does not parse a string right after a name (t is no prefix)"},
    {"debug field after a field with conversion and a format specifier nested in one", 0b100,
     "3.14's text of a self-documenting field that follows another field in a format specification"},
};

bool known_gap(std::string_view name, GrammarTier tier) {
  for (const KnownGap& g : KNOWN_GAPS)
    if (g.name == name && (g.tiers >> static_cast<unsigned>(tier)) & 1u) return true;
  return false;
}

// What the front end gives, in the form of the expected files.
Expected run_case(const Case& c, GrammarTier tier) {
  Expected got;
  got.name = c.name;
  Parser parser = Parser::create(c.source, tier);
  auto module = std::move(parser).parse_module();
  if (module) {
    got.status = "ok";
    got.first = dump_module(*module);
    got.second = dump_positions(*module);
  } else {
    SyntaxErrorReport r = locate_syntax_error(module.error(), c.source);
    got.status = "error";
    got.first = r.message;
    got.second = std::to_string(r.line) + " " + std::to_string(r.offset);
  }
  return got;
}

void check_tier(GrammarTier tier, const char* expected_file) {
  const std::string dir = std::string(QM_SOURCE_DIR) + "/tests/parser/strings/";
  std::vector<Case> cases = read_cases(dir + "cases.txt");
  std::vector<Expected> expected = read_expected(dir + expected_file);
  ASSERT_EQ(cases.size(), expected.size()) << "regenerate " << expected_file << " with tools/strings_expected.py";
  int failures = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Expected& want = expected[i];
    ASSERT_EQ(c.name, want.name);
    Expected got = run_case(c, tier);
    if (known_gap(c.name, tier)) continue;
    if (want.status == "other") {
      // The interpreter raises something other than SyntaxError (a decoding
      // error of a format specification); refusing the text is what matters.
      if (got.status != "ok") continue;
    } else if (got.status == want.status && got.first == want.first && got.second == want.second) {
      continue;
    }
    ++failures;
    ADD_FAILURE() << "case \"" << c.name << "\"\n  source:   " << c.source << "\n  expected: " << want.status
                  << "\n            " << want.first << "\n            " << want.second
                  << "\n  got:      " << got.status << "\n            " << got.first << "\n            "
                  << got.second;
  }
  EXPECT_EQ(failures, 0) << "of " << cases.size() << " cases";
}

TEST(StringCases, Python312) { check_tier(GrammarTier::Py312, "expected_312.txt"); }
TEST(StringCases, Python313) { check_tier(GrammarTier::Py313, "expected_313.txt"); }
TEST(StringCases, Python314) { check_tier(GrammarTier::Py314, "expected_314.txt"); }

}  // namespace
}  // namespace qm
