// The token list of `tokenize` against the interpreter's tokenize module over
// each tier's whole standard library: same kinds, texts and positions, apart
// from the deliberate differences listed in `kDeliberate` below.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lexer/lexer.hpp"

namespace qm {
namespace {

struct RefToken {
  std::string kind;  // TokenKind number, or the module's own type name
  std::uint32_t line, col, end_line, end_col;
  std::string text;  // "=" for the source between the two positions
};

std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      out.push_back(c == 'n' ? '\n' : c == 'r' ? '\r' : c == 's' ? ' ' : c);
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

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

// Our token in the reference's form.
RefToken as_ref(const Token& t, std::string_view source) {
  RefToken r{std::to_string(static_cast<int>(t.kind)), t.line, t.col, t.end_line, t.end_col, ""};
  r.text = t.text ? *t.text : std::string(source.substr(t.start, t.end - t.start));
  return r;
}

// Byte offset of the start of each line (ends at \n, \r\n or a lone \r).
std::vector<std::size_t> line_starts(std::string_view source) {
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '\n' || (source[i] == '\r' && (i + 1 >= source.size() || source[i + 1] != '\n'))) {
      starts.push_back(i + 1);
    }
  }
  return starts;
}

// The deliberate differences from the tokenize module; nothing else may differ:
//
// 1. Python 3.12 only: the end column of a string literal spanning several
//    lines. 3.12's module counts the characters of the first B bytes of the
//    string's FIRST line (B being the byte column of the end on the last line; a
//    character cut by the B bytes counts as one). For «x = """\né"""» it gives
//    (2, 5) where this lexer, like 3.13 and 3.14, gives (2, 4). The test
//    computes 3.12's figure from our token and accepts exactly that figure.
std::uint32_t python312_string_end_col(const Token& t, std::string_view source) {
  std::size_t first_line = t.start;
  while (first_line > 0 && source[first_line - 1] != '\n' && source[first_line - 1] != '\r') --first_line;
  std::size_t last_line = t.end;
  while (last_line > 0 && source[last_line - 1] != '\n' && source[last_line - 1] != '\r') --last_line;
  const std::size_t b = t.end - last_line;
  std::uint32_t chars = 0;
  for (std::size_t i = first_line; i < first_line + b && i < source.size(); ++i) {
    chars += (static_cast<unsigned char>(source[i]) & 0xC0) != 0x80;
  }
  return chars;
}

void apply_deliberate_differences(RefToken& ref, const Token& ours, std::string_view source,
                                  GrammarTier tier) {
  if (tier == GrammarTier::Py312 && ours.kind == TokenKind::String && ours.line != ours.end_line &&
      ref.kind == "2" && ref.end_col == python312_string_end_col(ours, source)) {
    ref.end_col = ours.end_col;
  }
}

struct Counts {
  std::size_t files = 0, tokens = 0, mismatched_files = 0, skipped = 0;
  std::vector<std::string> reports;
};

std::string show(const RefToken& t) {
  std::string text;
  for (char c : t.text) {
    if (c == '\n') text += "\\n";
    else if (c == '\r') text += "\\r";
    else text.push_back(c);
  }
  return t.kind + " " + std::to_string(t.line) + "," + std::to_string(t.col) + "-" +
         std::to_string(t.end_line) + "," + std::to_string(t.end_col) + " '" + text + "'";
}

// Resolves "=" texts against the source lines (ends at \n, \r\n, lone \r),
// counting columns in characters.
void resolve_texts(std::vector<RefToken>& ref, std::string_view source) {
  const std::vector<std::size_t> starts = line_starts(source);
  auto byte_at = [&](std::uint32_t line, std::uint32_t col) -> std::size_t {
    if (line == 0 || line - 1 >= starts.size()) return source.size();
    std::size_t p = starts[line - 1];
    for (std::uint32_t c = 0; c < col && p < source.size(); ++c) {
      ++p;
      while (p < source.size() && (static_cast<unsigned char>(source[p]) & 0xC0) == 0x80) ++p;
    }
    return p;
  };
  for (RefToken& t : ref) {
    if (t.text != "=") {
      t.text = unescape(t.text);
      continue;
    }
    const std::size_t a = byte_at(t.line, t.col), b = byte_at(t.end_line, t.end_col);
    t.text = b >= a ? std::string(source.substr(a, b - a)) : std::string();
  }
}

bool same(const RefToken& a, const RefToken& b) {
  return a.kind == b.kind && a.line == b.line && a.col == b.col && a.end_line == b.end_line &&
         a.end_col == b.end_col && a.text == b.text;
}

void compare_file(const std::string& rel, const std::string& root, std::vector<RefToken>& ref,
                  const std::string& ref_error, GrammarTier tier, Counts& counts) {
  std::string source = read_file(root + "/" + rel);
  if (source.starts_with("\xEF\xBB\xBF")) source.erase(0, 3);
  ++counts.files;
  auto ours = tokenize(source, tier);
  if (!ref_error.empty()) {
    if (ours) {
      ++counts.mismatched_files;
      counts.reports.push_back(rel + ": tokenize refuses (" + ref_error + "), we accept");
    }
    return;
  }
  if (!ours) {
    ++counts.mismatched_files;
    counts.reports.push_back(rel + ": we refuse: " + ours.error().message + " at " +
                             std::to_string(ours.error().line) + ":" +
                             std::to_string(ours.error().offset));
    return;
  }
  resolve_texts(ref, source);
  counts.tokens += ours->size();
  const std::size_t n = std::max(ref.size(), ours->size());
  for (std::size_t i = 0; i < n; ++i) {
    if (i < ref.size() && i < ours->size()) apply_deliberate_differences(ref[i], (*ours)[i], source, tier);
    if (i >= ref.size() || i >= ours->size() || !same(ref[i], as_ref((*ours)[i], source))) {
      ++counts.mismatched_files;
      std::string r = rel + ": token " + std::to_string(i) + ": expected " +
                      (i < ref.size() ? show(ref[i]) : std::string("<none>")) + ", got " +
                      (i < ours->size() ? show(as_ref((*ours)[i], source)) : std::string("<none>"));
      counts.reports.push_back(std::move(r));
      return;
    }
  }
}

// Compares every .py file under root (a standard library when empty) for a tier.
void check_tier(int minor, std::string root = "", std::size_t min_files = 500) {
  const std::string pyref = QM_PYREF;
  const std::string name = root.empty() ? "stdlib" : "corpus";
  if (root.empty()) root = run(pyref + " --stdlib " + std::to_string(minor));
  ASSERT_FALSE(root.empty());
  const std::string out = std::string(QM_BINARY_DIR) + "/lexer-" + name + "-tokens-" +
                          std::to_string(minor) + ".txt";
  const std::string cmd = pyref + " --minor " + std::to_string(minor) + " " + QM_SOURCE_DIR +
                          "/tools/conformance/lexer_stdlib_tokens.py '" + root + "' '" + out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  std::ifstream in(out);
  ASSERT_TRUE(in) << out;
  const GrammarTier tier = tier_for_minor(static_cast<std::uint32_t>(minor));
  Counts counts;
  std::string line, rel, ref_error;
  std::vector<RefToken> ref;
  bool have_file = false;
  auto flush = [&] {
    if (have_file) compare_file(rel, root, ref, ref_error, tier, counts);
    ref.clear();
    ref_error.clear();
    have_file = false;
  };
  while (std::getline(in, line)) {
    if (line.starts_with("@F ")) {
      flush();
      rel = line.substr(3);
      have_file = true;
    } else if (line.starts_with("@X ")) {
      ref_error = line.substr(3);
    } else if (line.starts_with("@S ")) {
      ++counts.skipped;
    } else {
      std::istringstream ls(line);
      RefToken t;
      ls >> t.kind >> t.line >> t.col >> t.end_line >> t.end_col >> t.text;
      ref.push_back(std::move(t));
    }
  }
  flush();
  std::string report;
  for (std::size_t i = 0; i < counts.reports.size() && i < 40; ++i) report += counts.reports[i] + "\n";
  EXPECT_GE(counts.files, min_files);
  EXPECT_EQ(counts.mismatched_files, 0u)
      << counts.mismatched_files << " of " << counts.files << " files differ ("
      << counts.skipped << " skipped, not UTF-8):\n"
      << report;
  std::printf("%s 3.%d: %zu files, %zu tokens compared, %zu skipped\n", name.c_str(), minor, counts.files,
              counts.tokens, counts.skipped);
}

TEST(StdlibTokens, Python312) { check_tier(12); }
TEST(StdlibTokens, Python313) { check_tier(13); }
TEST(StdlibTokens, Python314) { check_tier(14); }

// Small files of the cases the library has few of: line endings, f-string and
// t-string pieces, continuations, files without a final line break.
const std::string kCorpus = std::string(QM_SOURCE_DIR) + "/tests/lexer/stdlib/corpus";
TEST(CorpusTokens, Python312) { check_tier(12, kCorpus, 5); }
TEST(CorpusTokens, Python313) { check_tier(13, kCorpus, 5); }
TEST(CorpusTokens, Python314) { check_tier(14, kCorpus, 5); }

}  // namespace
}  // namespace qm
