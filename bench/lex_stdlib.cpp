// Throughput of the parser's lexer (the TokenTable sink) over the Python 3.12
// standard library, one thread: bytes per second, best of several rounds.
//
//   lex_stdlib [STDLIB_DIR] [ROUNDS]
//
// STDLIB_DIR defaults to the 3.12 reference interpreter's library (what
// `tools/pyref --stdlib 12` prints); folders named site-packages are skipped.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lexer/lexer.hpp"

namespace fs = std::filesystem;

// Reads every .py file under the folder into memory first, so the timed rounds measure lexing
// alone and not disk reads; each round lexes every text once and only the fastest round is kept.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: lex_stdlib LIBRARY_FOLDER [ROUNDS]  (tools/pyref --stdlib 12 prints it)\n");
    return 2;
  }
  const std::string root = argv[1];
  // The round count defaults to five when no second argument is given.
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::vector<std::string> sources;
  std::size_t bytes = 0;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && it->path().filename() == "site-packages") {
      // This skips only the folder's contents; the continue keeps the folder entry itself from
      // reaching the file checks below.
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || it->path().extension() != ".py") continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // The byte-order mark is dropped before lexing and is not counted in the byte total.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    bytes += text.size();
    sources.push_back(std::move(text));
  }
  if (sources.empty()) {
    std::fprintf(stderr, "no .py files under %s\n", root.c_str());
    return 1;
  }
  double best = 1e300;
  std::size_t tokens = 0, errors = 0;
  for (int r = 0; r < rounds; ++r) {
    // The counts restart each round, so the printed totals come from the last round; the inputs
    // never change, so every round gives the same counts.
    tokens = errors = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (const std::string& s : sources) {
      qm::LexedTokens lexed = qm::lex_for_parser(s, qm::GrammarTier::Py312);
      tokens += lexed.table.size();
      // This counts files whose lexing ended in an error, not the number of errors.
      errors += lexed.error.has_value();
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (secs < best) best = secs;
  }
  std::printf("lex_stdlib: %zu files, %.1f MB, %zu tokens (%zu files with a lexical error)\n",
              sources.size(), bytes / 1e6, tokens, errors);
  // Throughput comes from the best round: for example, 30 MB lexed in 0.5 s prints 60.0 MB/s.
  std::printf("lex_stdlib: best of %d rounds %.3f s, %.1f MB/s (%.0f bytes/s)\n", rounds, best,
              bytes / best / 1e6, bytes / best);
  return 0;
}
