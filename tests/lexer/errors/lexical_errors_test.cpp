// Lexical errors of the parser's lexer against compile(src, 'f', 'exec',
// ast.PyCF_ONLY_AST) of each tier's interpreter, on the small broken inputs of
// cases.txt: message, line and offset (through locate_syntax_error).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lexer/lexer.hpp"
#include "support/parse_error.hpp"

namespace qm {
namespace {

struct Expected {
  std::string message;  // "" when the text has no lexical error
  std::uint32_t line = 0, offset = 0;
};

// Where the interpreter reports something else on purpose. Each entry: the
// source, the tiers it concerns (bit 0 for 3.12, 1 for 3.13, 2 for 3.14), and
// what this lexer reports instead.
struct Deliberate {
  const char* source;
  unsigned tiers;
  Expected ours;
  const char* why;
};

const Deliberate kDeliberate[] = {
    // 3.13.0 still reads a line feed in the format specifier of a
    // single-quoted f-string as the end of the format specifier (like 3.12);
    // later 3.13 releases and 3.14 refuse it. This lexer refuses it from tier
    // 1 on: a refused file goes back to the interpreter, which is always safe.
    {"f'{x:a\n", 0b010,
     {"f-string: newlines are not allowed in format specifiers for single quoted f-strings", 1, 7},
     "3.13.0 reports the unclosed brace instead"},
    {"f'{x:a\n}'", 0b010,
     {"f-string: newlines are not allowed in format specifiers for single quoted f-strings", 1, 7},
     "3.13.0 accepts it"},
    {"f'{x:{y}{z:\n}}'", 0b010,
     {"f-string: newlines are not allowed in format specifiers for single quoted f-strings", 1, 12},
     "3.13.0 accepts it (the format specifier of a field nested in a format specifier)"},
    // The text ends inside the format specifier of a single-quoted f-string. The
    // interpreters read the text as if it ended with a line feed, so 3.12 and
    // 3.13.0 report the unclosed brace and 3.14 the newline in the format specifier; this
    // lexer meets the end of the text in the literal piece. All refuse it.
    {"f'{x:a", 0b111, {"unterminated f-string literal (detected at line 1)", 1, 1},
     "the interpreters see an implicit final line feed"},
};

std::string unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', from);
    parts.push_back(line.substr(from, tab - from));
    if (tab == std::string::npos) break;
    from = tab + 1;
  }
  return parts;
}

// The interpreter's answer in this lexer's terms: no lexical error when the
// text compiles or its first error is the parser's own.
Expected from_interpreter(const std::vector<std::string>& parts) {
  if (parts.size() < 4) return {};
  const std::string& message = parts[1];
  if (message.starts_with("invalid syntax") || message == "unexpected indent" ||
      message == "unexpected unindent") {
    return {};
  }
  return {message, static_cast<std::uint32_t>(std::stoul(parts[2])),
          static_cast<std::uint32_t>(std::stoul(parts[3]))};
}

std::string show(const Expected& e) {
  if (e.message.empty()) return "<no lexical error>";
  return "'" + e.message + "' at " + std::to_string(e.line) + ":" + std::to_string(e.offset);
}

std::string printable(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else out.push_back(c);
  }
  return out.size() > 80 ? out.substr(0, 77) + "..." : out;
}

void check_tier(int minor) {
  const std::string out = std::string(QM_BINARY_DIR) + "/lexer-errors-" + std::to_string(minor) + ".txt";
  const std::string cmd = std::string(QM_PYREF) + " --minor " + std::to_string(minor) + " " +
                          QM_SOURCE_DIR + "/tools/conformance/lexer_errors.py " + QM_SOURCE_DIR +
                          "/tests/lexer/errors/cases.txt '" + out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(out);
  ASSERT_TRUE(in);
  const GrammarTier tier = tier_for_minor(static_cast<std::uint32_t>(minor));
  const unsigned tier_bit = 1u << static_cast<unsigned>(tier);
  std::size_t cases = 0, lexical = 0, deliberate = 0;
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> parts = split_tabs(line);
    const std::string source = unhex(parts[0]);
    Expected want = from_interpreter(parts);
    for (const Deliberate& d : kDeliberate) {
      if (source == d.source && (d.tiers & tier_bit)) {
        want = d.ours;
        ++deliberate;
      }
    }
    LexedTokens lexed = lex_for_parser(source, tier);
    Expected got;
    if (lexed.error) {
      SyntaxErrorReport report = locate_syntax_error(
          lexed.error->as_parse_error(), source);
      got = {report.message, report.line, report.offset};
    }
    ++cases;
    lexical += !want.message.empty();
    EXPECT_TRUE(got.message == want.message && got.line == want.line && got.offset == want.offset)
        << "3." << minor << " «" << printable(source) << "»: want " << show(want) << ", got "
        << show(got);
    // The table always ends with one EndOfFile token.
    ASSERT_FALSE(lexed.table.kinds.empty());
    EXPECT_EQ(lexed.table.kinds.back(), TokenKind::EndOfFile);
  }
  EXPECT_GT(cases, 100u);
  std::printf("3.%d: %zu cases, %zu lexical errors, %zu deliberate differences\n", minor, cases,
              lexical, deliberate);
}

TEST(LexicalErrors, Python312) { check_tier(12); }
TEST(LexicalErrors, Python313) { check_tier(13); }
TEST(LexicalErrors, Python314) { check_tier(14); }

}  // namespace
}  // namespace qm
