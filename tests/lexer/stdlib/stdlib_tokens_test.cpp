// The token list of `tokenize` against the interpreter's tokenize module over
// each tier's whole standard library: same kinds, texts and positions, apart
// from the deliberate differences listed in `kDeliberate` below.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
// 1. Python 3.12 only: the end column of a string literal or an f-string or
//    t-string piece that spans several lines. 3.12's module miscounts it when
//    the token's lines hold non-ASCII characters (it mixes bytes and characters
//    of different lines): for «x = """\né"""» it gives (2, 5) where this lexer,
//    like 3.13 and 3.14, gives (2, 4). At 3.12 the end column of such tokens is
//    not compared; their kind, start, end line and text are.
// 2. Python 3.13 only: a line feed in the format specifier of a single-quoted
//    f-string («f'{x:%H\n}'»). 3.13.0 reads it as the end of the format
//    specifier; this lexer refuses it from 3.13 on with "f-string: newlines
//    are not allowed in format specifiers for single quoted f-strings", as
//    later 3.13 releases and 3.14 do (see refuses_deliberately).
void apply_deliberate_differences(RefToken& ref, const Token& ours, GrammarTier tier) {
  const bool piece = ours.kind == TokenKind::String || ours.kind == TokenKind::FStringMiddle ||
                     ours.kind == TokenKind::TStringMiddle;
  if (tier == GrammarTier::Py312 && piece && ours.line != ours.end_line &&
      ref.kind == std::to_string(static_cast<int>(ours.kind)) && ref.end_line == ours.end_line) {
    ref.end_col = ours.end_col;
  }
}

bool refuses_deliberately(const LexError& error, GrammarTier tier) {
  return tier == GrammarTier::Py313 &&
         error.message ==
             "f-string: newlines are not allowed in format specifiers for single quoted f-strings";
}

struct Counts {
  std::size_t files = 0, tokens = 0, mismatched_files = 0, skipped = 0, deliberate = 0;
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
      t.text = t.text == "\\e" ? std::string() : unescape(t.text);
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

void compare_file(const std::string& rel, std::string source, std::vector<RefToken>& ref,
                  const std::string& ref_error, GrammarTier tier, Counts& counts) {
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
  if (!ours && refuses_deliberately(ours.error(), tier)) {
    ++counts.deliberate;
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
    if (i < ref.size() && i < ours->size()) apply_deliberate_differences(ref[i], (*ours)[i], tier);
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

std::string unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Compares every .py file under root (a standard library when empty) for a
// tier; with `snippets` on, generated snippets instead (root unused).
void check_tier(int minor, std::string root = "", std::size_t min_files = 500, bool snippets = false) {
  const std::string pyref = QM_PYREF;
  const std::string name = snippets ? "snippets"
                           : root.empty() ? "stdlib"
                                          : std::filesystem::path(root).filename().string();
  if (root.empty() && !snippets) root = run(pyref + " --stdlib " + std::to_string(minor));
  ASSERT_TRUE(snippets || !root.empty());
  // The interpreter is given the folder's real path (pyodide does not follow
  // symbolic links of the host).
  if (!snippets) root = std::filesystem::canonical(root).string();
  const std::string out = std::string(QM_BINARY_DIR) + "/lexer-" + name + "-tokens-" +
                          std::to_string(minor) + ".txt";
  const std::string script = std::string(QM_SOURCE_DIR) + "/tools/conformance/" +
                             (snippets ? "lexer_snippet_tokens.py 4 20000 '"
                                       : "lexer_stdlib_tokens.py '" + root + "' '");
  const std::string cmd = pyref + " --minor " + std::to_string(minor) + " " + script + out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  std::ifstream in(out);
  ASSERT_TRUE(in) << out;
  const GrammarTier tier = tier_for_minor(static_cast<std::uint32_t>(minor));
  Counts counts;
  std::string line, rel, ref_error;
  std::vector<RefToken> ref;
  bool have_file = false;
  auto flush = [&] {
    if (have_file) {
      compare_file(snippets ? "«" + rel + "»" : rel,
                   snippets ? unhex(rel) : read_file(root + "/" + rel), ref, ref_error, tier, counts);
    }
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
    } else if (line.starts_with("@S ")) {  // a file that is not UTF-8
      ++counts.skipped;
    } else if (line.starts_with("@G ")) {  // the interpreter gave up on this text
      ++counts.skipped;
      have_file = false;
    } else {
      std::istringstream ls(line);
      RefToken t;
      ls >> t.kind >> t.line >> t.col >> t.end_line >> t.end_col;
      ls.get();  // the text is the rest of the line (it may hold tabs and form feeds)
      std::getline(ls, t.text);
      ref.push_back(std::move(t));
    }
  }
  flush();
  std::string report;
  for (std::size_t i = 0; i < counts.reports.size() && i < 40; ++i) report += counts.reports[i] + "\n";
  EXPECT_GE(counts.files, min_files);
  EXPECT_EQ(counts.mismatched_files, 0u)
      << counts.mismatched_files << " of " << counts.files << " files differ ("
      << counts.skipped << " skipped: not UTF-8, or the interpreter gave up):\n"
      << report;
  std::printf("%s 3.%d: %zu files, %zu tokens compared, %zu skipped, %zu refused on purpose\n",
              name.c_str(), minor, counts.files, counts.tokens, counts.skipped, counts.deliberate);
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

// Braces and line breaks in format specifiers, before and after a nested field
// (from 3.13 on "{{" after one is an escaped brace, and a line break there
// reads as outside a format specifier), one file each so that every case is compared.
const char* const kSpecBraces[] = {
    "f'{x:{y}{{}'", "f'{x:{y}{{z}}}'", "f'{x:{y}}}'", "f'{x:{y}}}}'", "f'{x:{y}{{'",
    "f'{x:{y}a{{b}}c}'", "f'{x:{y}}}z'", "f'{x:{y}{{{z}}}'", "f'{x:{y}{{{z}}'", "f'{x:{y}{{{{}'",
    "f'{x:{y}}}}}'", "f'{x:{y}}{{'", "f'{x:{y}{{}{{}'", "f'{x:{y}b{{}'", "f'{x:{y}{z}{{}'",
    "f'{x!r:{y}{{}'", "f'{x:{y}\\{{}'", "f'{x:{y}{{}}}'", "f'{x:{y}{{}}'", "f'{x:{y}{{!r}'",
    "f'{x:{{}'", "f'{x:a{{b}'", "f'{x:}}}'", "f'{x:{{{y}}'", "f'{x:{y:{{}}}'", "f'{x:{y:a{{}}}'",
    "f'{x:{y:{z}}{{}'", "f'{x:{y:{z}{{}}}'", "f'{x:{y}}{a:{{}}'", "f'{x:{y}}{a:{b}{{}}'",
    "f'{x:{y}{z:{{}}}'", "f'{x:{y}{z:a{{b}}}'", "f'{x:{y}{z!r:{{}}}'", "f'{x:{y}{z:{{}}'",
    "f'{x:{y}\n}'", "f'{x:{y}a\n}'", "f'{x:{y:{z}}\n}'", "f'{x:{y}{z:\n}}'", "f'{x:{y}\r\n}'",
    "f'{x:{y}\r}'", "f'''{x:{y}\n{{}'''", "f'''{x:{y}\r\n{{}'''", "f'{x:{y}\\N{DIGIT ONE}{{}'",
    "f'{x:{y}{{\\N{DIGIT ONE}}'", "f'{x:{y}\\N{DIGIT ONE}{z}}'", "f'{x:\\N{DIGIT ONE}{z}}'", "rf'{x:{y}\\N{{}'", "f'''{x:{y}{{}'''", "rf'{x:{y}{{}'",
    "rf'''{x:{y}{{z}}}'''", "f\"{x:{y}{{}}}\"", "f\"\"\"{x:{y}{{z}}}\"\"\"", "t'{x:{y}{{}'",
    "t'{x:{y}{{z}}}'", "t'''{x:{y}{{}'''", "rt'{x:{y}{{}'", "t'{x:{y}}}'", "t'{x:{y}\n}'",
    "t'{x:{y}{z:{{}}}'",
};

// Writes the cases into a folder of the build, one file each, and returns the
// folder and the number of files. At 3.12 the cases holding a carriage return
// are left out: 3.12's module ends a format specifier at a lone carriage return and
// keeps the one of a "\r\n" apart from its line feed, which this lexer does
// not copy (it has been so before these cases; line breaks in format specifiers are
// otherwise compared).
std::pair<std::string, std::size_t> spec_brace_folder(int minor) {
  const std::filesystem::path dir =
      std::filesystem::path(QM_BINARY_DIR) / ("lexer-format-braces-" + std::to_string(minor));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::size_t n = 0;
  for (std::string_view source : kSpecBraces) {
    if (minor == 12 && source.find('\r') != std::string_view::npos) continue;
    std::ofstream(dir / (std::to_string(n++) + ".py"), std::ios::binary) << source << "\n";
  }
  return {dir.string(), n};
}

void check_spec_braces(int minor) {
  const auto [dir, n] = spec_brace_folder(minor);
  check_tier(minor, dir, n);
}

TEST(SpecBraceTokens, Python312) { check_spec_braces(12); }
TEST(SpecBraceTokens, Python313) { check_spec_braces(13); }
TEST(SpecBraceTokens, Python314) { check_spec_braces(14); }

// Generated snippets (tools/conformance/lexer_snippet_tokens.py), most of them
// broken: the module and `tokenize` must refuse the same ones and give the
// same tokens for the rest.
TEST(SnippetTokens, Python312) { check_tier(12, "", 1000, true); }
TEST(SnippetTokens, Python313) { check_tier(13, "", 1000, true); }
TEST(SnippetTokens, Python314) { check_tier(14, "", 1000, true); }

}  // namespace
}  // namespace qm
