// The TokenTable's Locs agree with its byte ranges over a whole standard
// library and over generated texts: every stored token's Loc is the line and
// byte column of its range's ends, except where the table's own rules place it
// (a Newline that takes over a trailing comment's start, the end-of-text
// tokens, zero-width pieces); depths never go below zero; the table ends with
// one EndOfFile token; over the libraries and the generated texts the token
// list made from the table is the lexer's list, and over the libraries the
// table also agrees with the token list (sink_comparison.hpp).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../sink_comparison.hpp"
#include "lexer/lexer.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Returns a description of the first inconsistency, or "".
std::string check_table(std::string_view s, const LexedTokens& lexed) {
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\n' || (s[i] == '\r' && (i + 1 >= s.size() || s[i + 1] != '\n'))) starts.push_back(i + 1);
  }
  auto pos_of = [&](std::uint64_t off, bool at_end) {
    // The line holding off; with at_end, an offset right after a line break
    // stays on the break's line.
    std::size_t line = std::upper_bound(starts.begin(), starts.end(), off) - starts.begin();
    if (at_end && line > 1 && starts[line - 1] == off && off > 0) --line;
    return std::pair<std::uint32_t, std::uint32_t>(static_cast<std::uint32_t>(line),
                                                   static_cast<std::uint32_t>(off - starts[line - 1]));
  };
  const TokenTable& t = lexed.table;
  if (t.size() == 0 || t.kinds.back() != TokenKind::EndOfFile) return "no final EndOfFile";
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    if (t.kinds[i] == TokenKind::EndOfFile) return "EndOfFile before the end";
  }
  std::size_t comment = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const ByteRange r = t.ranges()[i];
    const Loc loc = t.locs()[i];
    const TokenKind k = t.kinds[i];
    if (r.start > r.end || r.end > s.size()) return "range out of bounds at token " + std::to_string(i);
    if (r.start == r.end) continue;  // zero-width tokens carry their own positions
    const auto [line, col] = pos_of(r.start, false);
    // A line break token ends on its own line; any other token that ends
    // right after a line break ends at column 0 of the next line.
    const auto [end_line, end_col] = pos_of(r.end, k == TokenKind::Newline);
    bool start_ok = loc.line == line && loc.col == col;
    if (k == TokenKind::Newline && !start_ok) {
      // It may start at the comment that ends its line.
      while (comment < t.comments.size() && t.comments[comment].end < r.start) ++comment;
      start_ok = comment < t.comments.size() && t.comments[comment].end == r.start &&
                 pos_of(t.comments[comment].start, false) == std::pair(loc.line, loc.col);
    }
    if (!start_ok || loc.end_line != end_line || loc.end_col != end_col) {
      return "token " + std::to_string(i) + " (kind " + std::to_string(int(k)) + ") at bytes " +
             std::to_string(r.start) + ".." + std::to_string(r.end) + ": Loc " + std::to_string(loc.line) +
             "," + std::to_string(loc.col) + "-" + std::to_string(loc.end_line) + "," +
             std::to_string(loc.end_col) + ", ranges say " + std::to_string(line) + "," +
             std::to_string(col) + "-" + std::to_string(end_line) + "," + std::to_string(end_col);
    }
  }
  return "";
}

// The library files the interpreters refuse for a lexical fault; no other file
// may stop the parser's lexer.
bool known_broken(const fs::path& path) {
  const std::string name = path.filename().string();
  return name == "py2_test_grammar.py" || name == "badsyntax_3131.py";  // Python 2 octals; a "€" name
}

void check_library(int minor) {
  const std::string root = run(std::string(QM_PYREF) + " --stdlib " + std::to_string(minor));
  ASSERT_FALSE(root.empty());
  const GrammarTier tier = tier_for_minor(static_cast<std::uint32_t>(minor));
  std::size_t files = 0, tokens = 0, refused = 0;
  std::vector<std::string> failures;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && it->path().filename() == "site-packages") {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || it->path().extension() != ".py") continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    const LexedTokens lexed = lex_for_parser(text, tier);
    ++files;
    tokens += lexed.table.size();
    std::string problem = check_table(text, lexed);
    if (problem.empty()) problem = sink_disagreement(text, tier);
    if (problem.empty()) problem = list_from_table_disagreement(text, tier);
    if (lexed.error) {
      ++refused;
      if (!known_broken(it->path())) problem += " refused: " + lexed.error->message;
    }
    if (!problem.empty() && failures.size() < 20) failures.push_back(it->path().string() + ": " + problem);
  }
  EXPECT_GT(files, 500u);
  std::string report;
  for (const std::string& f : failures) report += f + "\n";
  EXPECT_TRUE(failures.empty()) << report;
  std::printf("3.%d: %zu files, %zu tokens, %zu refused\n", minor, files, tokens, refused);
}

TEST(TableLocs, Python312Library) { check_library(12); }
TEST(TableLocs, Python313Library) { check_library(13); }
TEST(TableLocs, Python314Library) { check_library(14); }

TEST(TableLocs, GeneratedTexts) {
  static const char* const kPieces[] = {
      "f'", "t'", "'''", "\"\"\"", "'", "\"", "{", "}", "{{", "}}", ":", "!r", "=", "(", ")", "[", "]",
      "\n", "\r\n", "\r", "\\\n", "\\", "x", "é", "1", "0x1f", "1e5", ".", " ", "\t", "#c", "if", "  "};
  std::mt19937 rng(12345);
  std::size_t problems = 0;
  for (int i = 0; i < 30000; ++i) {
    std::string s;
    const int n = static_cast<int>(rng() % 16);
    for (int k = 0; k < n; ++k) s += kPieces[rng() % std::size(kPieces)];
    for (int tier = 0; tier < 3; ++tier) {
      const LexedTokens lexed = lex_for_parser(s, static_cast<GrammarTier>(tier));
      std::string problem = check_table(s, lexed);
      if (problem.empty()) problem = list_from_table_disagreement(s, static_cast<GrammarTier>(tier));
      if (!problem.empty() && ++problems <= 10) ADD_FAILURE() << "«" << s << "» tier " << tier << ": " << problem;
      // The token list covers the same text without failing on any input.
      (void)tokenize(s, static_cast<GrammarTier>(tier));
    }
  }
  EXPECT_EQ(problems, 0u);
}

}  // namespace
}  // namespace qm
