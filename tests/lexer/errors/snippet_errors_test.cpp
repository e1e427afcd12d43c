// The parser's lexer against each interpreter's parser on generated snippets
// (tools/conformance/lexer_snippet_errors.py): where the interpreter accepts a
// text, the lexer finds no error; where the interpreter's error is a lexical
// one, the lexer stops at that same error (message, line, offset through
// locate_syntax_error). Parser errors are left to the parser's own tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "lexer/lexer.hpp"
#include "support/parse_error.hpp"

namespace qm {
namespace {

bool is_lexical_message(std::string_view m) {
  static constexpr std::string_view kPrefixes[] = {
      "unterminated ",
      "invalid character",
      "invalid non-printable character",
      "invalid decimal literal",
      "invalid hexadecimal literal",
      "invalid octal literal",
      "invalid binary literal",
      "invalid imaginary literal",
      "invalid digit '",
      "leading zeros in decimal integer literals",
      "unexpected character after line continuation character",
      "unexpected EOF while parsing",
      "inconsistent use of tabs and spaces in indentation",
      "unindent does not match any outer indentation level",
      "unmatched '",
      "closing parenthesis '",
      "too many nested parentheses",
      "f-string: single '}' is not allowed",
      "t-string: single '}' is not allowed",
      "f-string: unmatched '",
      "t-string: unmatched '",
      "f-string: newlines are not allowed",
      "t-string: newlines are not allowed",
      "f-string: expressions nested too deeply",
      "t-string: expressions nested too deeply",
  };
  for (std::string_view p : kPrefixes) {
    if (m.starts_with(p)) return true;
  }
  return m.ends_with("was never closed") || m.find("prefixes are incompatible") != std::string_view::npos;
}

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

// The 0-based byte offset of the start of a line (1-based), or npos.
std::size_t line_start(std::string_view s, std::uint32_t line) {
  std::size_t pos = 0;
  for (std::uint32_t l = 1; l < line; ++l) {
    while (pos < s.size() && s[pos] != '\n' && s[pos] != '\r') ++pos;
    if (pos >= s.size()) return std::string_view::npos;
    pos += (s[pos] == '\r' && pos + 1 < s.size() && s[pos + 1] == '\n') ? 2 : 1;
  }
  return pos;
}

// The deliberate differences of this comparison; nothing else may differ:
//
// 1. A line that continues a logical line begun on an earlier line (after a
//    backslash continuation, or after a string spanning lines). There the
//    interpreters count an error's offset partly from the logical line's first
//    line (3.12 and 3.13 in characters, 3.14 partly in bytes); this lexer
//    reports the character column on the error's own line. «é\\\n_\\'» gives
//    "unexpected character after line continuation character" at 2:6 (3.12),
//    2:7 (3.14) and 2:3 here. Message and line must still agree.
bool continues_logical_line(std::string_view s, std::uint32_t line, const TokenTable& table) {
  const std::size_t start = line_start(s, line);
  if (start == std::string_view::npos || start == 0) return false;
  std::size_t before = start - 1;  // the previous line's break
  if (s[before] == '\n' && before > 0 && s[before - 1] == '\r') --before;
  if (before > 0 && s[before - 1] == '\\') return true;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table.locs()[i].line < line && table.locs()[i].end_line >= line) return true;
  }
  return false;
}

// 2. A number directly followed by a keyword («1else», «0b1or»): the lexer
//    accepts it, as the interpreters' tokenizers do with a warning, but when
//    their parser then fails they report the warning as the error ("invalid
//    decimal literal" at the keyword's column). Recognised by that message at
//    a keyword's first letter right after a digit, "." or "j".
bool number_before_keyword(std::string_view s, const std::string& message, std::uint32_t line,
                           std::uint32_t offset) {
  if (!message.starts_with("invalid ") || !message.ends_with(" literal")) return false;
  std::size_t pos = line_start(s, line);
  if (pos == std::string_view::npos) return false;
  for (std::uint32_t col = 0; col < offset && pos < s.size(); ++col) {
    ++pos;
    while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) ++pos;
  }
  if (pos == 0 || pos >= s.size()) return false;
  const char prev = s[pos - 1];
  const bool after_number = (prev >= '0' && prev <= '9') || prev == '.' || prev == 'j' || prev == 'J';
  static constexpr std::string_view kKeywords[] = {"and", "else", "for", "if", "in", "is", "not", "or"};
  for (std::string_view k : kKeywords) {
    if (s.substr(pos).starts_with(k)) return after_number;
  }
  return false;
}

// 3. Python 3.13 only: a line feed in the format specifier of a single-quoted
//    f-string, refused by this lexer from 3.13 on (3.13.0 still accepts it;
//    see lexical_errors_test.cpp).
bool newline_in_spec(const LexedTokens& lexed, GrammarTier tier) {
  return tier == GrammarTier::Py313 && lexed.error &&
         lexed.error->message.starts_with("f-string: newlines are not allowed in format specifiers");
}

// 4. The text ends inside the format specifier of a single-quoted f-string,
//    with no final line break («f'{x:a»). The interpreters read the text as if
//    it ended with a line feed (3.12 and 3.13.0 then report the open brace,
//    3.14 the line feed in the format specifier); this lexer meets the end of
//    the text in the literal piece: "unterminated f-string literal".
bool ends_in_spec(std::string_view s, const LexedTokens& lexed, const std::string& message) {
  return lexed.error && lexed.error->message.starts_with("unterminated f-string literal") &&
         !s.empty() && s.back() != '\n' && s.back() != '\r' &&
         (message.ends_with("was never closed") ||
          message.starts_with("f-string: newlines are not allowed in format specifiers"));
}

// 5. The interpreter reports an open bracket ("'(' was never closed") where
//    the lexer stops first at one of the errors that the parser puts behind
//    its own (a stray backslash, a bad dedent, mixed tabs and spaces): which
//    of the two is reported is the parser's choice, not the lexer's.
bool parser_chooses(const LexedTokens& lexed, const std::string& message) {
  if (!lexed.error || !message.ends_with("was never closed")) return false;
  const std::string& m = lexed.error->message;
  return m == "unexpected EOF while parsing" || m == "inconsistent use of tabs and spaces in indentation" ||
         m == "unindent does not match any outer indentation level" ||
         m == "unexpected character after line continuation character";
}

void check_tier(int minor) {
  const std::string out = std::string(QM_BINARY_DIR) + "/lexer-snippet-errors-" + std::to_string(minor) + ".txt";
  const std::string cmd = std::string(QM_PYREF) + " --minor " + std::to_string(minor) + " " +
                          QM_SOURCE_DIR + "/tools/conformance/lexer_snippet_errors.py 7 20000 '" + out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(out);
  ASSERT_TRUE(in);
  const GrammarTier tier = tier_for_minor(static_cast<std::uint32_t>(minor));
  std::size_t accepted = 0, lexical = 0, failures = 0, deliberate = 0;
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> parts = split_tabs(line);
    ASSERT_GE(parts.size(), 2u);
    const std::string source = unhex(parts[0]);
    const LexedTokens lexed = lex_for_parser(source, tier);
    std::string got = "<no lexical error>";
    if (lexed.error) {
      const SyntaxErrorReport r = locate_syntax_error(
          lexed.error->as_parse_error(), source);
      got = r.message + " at " + std::to_string(r.line) + ":" + std::to_string(r.offset);
    }
    std::string want;
    if (parts[1] == "OK") {
      ++accepted;
      want = "<no lexical error>";
    } else if (parts.size() == 4 && is_lexical_message(parts[1])) {
      ++lexical;
      want = parts[1] + " at " + parts[2] + ":" + parts[3];
    } else {
      continue;
    }
    if (got != want) {
      if (newline_in_spec(lexed, tier)) {
        ++deliberate;
        continue;
      }
      if (parts.size() == 4) {
        const auto line = static_cast<std::uint32_t>(std::stoul(parts[2]));
        const auto offset = static_cast<std::uint32_t>(std::stoul(parts[3]));
        if (number_before_keyword(source, parts[1], line, offset) ||
            ends_in_spec(source, lexed, parts[1]) || parser_chooses(lexed, parts[1])) {
          ++deliberate;
          continue;
        }
        if (lexed.error && lexed.error->message == parts[1] && lexed.error->line == line &&
            continues_logical_line(source, line, lexed.table)) {
          ++deliberate;
          continue;
        }
      }
    }
    if (got != want && ++failures <= 30) {
      ADD_FAILURE() << "3." << minor << " «" << parts[0] << "»: want " << want << ", got " << got;
    }
  }
  EXPECT_EQ(failures, 0u);
  EXPECT_GT(accepted + lexical, 5000u);
  std::printf("3.%d: %zu accepted and %zu lexical errors compared, %zu deliberate differences\n", minor,
              accepted, lexical, deliberate);
}

TEST(SnippetErrors, Python312) { check_tier(12); }
TEST(SnippetErrors, Python313) { check_tier(13); }
TEST(SnippetErrors, Python314) { check_tier(14); }

}  // namespace
}  // namespace qm
