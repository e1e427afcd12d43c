// Parse plus compile-time checks over a list of files (the 3.12 standard
// library is the reference input), against CPython's compile() of the same
// files (tools/bench_cpython_compile.py):
//
//   compile_stdlib --minor {12|13|14} --list FILE [--rounds N]
//
// Reads every listed file into memory, then file by file parses it and runs
// run_compile_checks (future imports, symbol table, analysis when needed, the
// checker walk) and releases the tree, on one thread with a 64 MiB stack. The
// time is the thread's processor time; the best of N rounds counts. Prints
//
//   files=N bytes=B refused=R seconds=S
//
// The goal: at least ten times faster than compile() of the same files.

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "parser/compile/compile_checks.hpp"
#include "parser/grammar/parser.hpp"
#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"

namespace {

double now() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int usage() {
  std::fprintf(stderr, "usage: compile_stdlib --minor {12|13|14} --list FILE [--rounds N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned minor = 0;
  int rounds = 3;
  std::string list;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--minor") == 0) minor = static_cast<unsigned>(std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--list") == 0) list = argv[i + 1];
    else if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    else return usage();
  }
  if ((minor != 12 && minor != 13 && minor != 14) || list.empty()) return usage();
  qm::GRAMMAR_MINOR_VERSION.store(minor);

  std::vector<std::string> texts;
  std::size_t bytes = 0;
  std::ifstream names(list);
  for (std::string path; std::getline(names, path);) {
    if (path.empty()) continue;
    std::ifstream f(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    bytes += text.size();
    texts.push_back(std::move(text));
  }

  double best = 1e100;
  std::size_t refused = 0;
  auto started = qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, [&] {
    for (int r = 0; r < rounds; ++r) {
      refused = 0;
      double start = now();
      for (const std::string& text : texts) {
        auto module = qm::parse_module_body(text);
        if (!module || !qm::run_compile_checks(module->body)) ++refused;
      }
      best = std::min(best, now() - start);
    }
  });
  if (!started) return 1;
  std::printf("files=%zu bytes=%zu refused=%zu seconds=%.3f\n", texts.size(), bytes, refused, best);
  return 0;
}
