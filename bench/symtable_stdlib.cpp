// Symbol-table cost beside parse cost over a list of files (the 3.12 standard
// library is the reference input):
//
//   symtable_stdlib --minor {12|13|14} --list FILE [--rounds N]
//
// Reads every listed file into memory, then file by file parses it, builds and
// analyses its symbol table and releases both, on one thread with a 64 MiB
// stack, timing the parse and the table apart (processor time of the thread;
// the table's time includes its release). The best of N rounds counts. Prints
//
//   files=N parse_seconds=P table_seconds=T ratio=T/P refused=R
//
// The goal: the table (builder and analysis together) costs at most a third of
// the parse.
//
// Then, timed apart, the whole compile-stage entry (run_compile_checks: future
// imports, table, analysis when a scope declares names, the checker walk), and
// parse plus that entry, the figure that tools/bench_cpython_compile.py gives
// for CPython's compile() of the same files (goal: at least ten times faster):
//
//   compile: checks_seconds=C parse_and_checks_seconds=P+C

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "parser/compile/compile_checks.hpp"
#include "parser/grammar/parse.hpp"
#include "parser/symtable/symbol_table.hpp"
#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"

namespace {

// Processor time of this thread: other work on the machine does not count.
double now() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int usage() {
  std::cerr << "usage: symtable_stdlib --minor {12|13|14} --list FILE [--rounds N]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned minor = 0;
  unsigned rounds = 3;
  std::string list;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--minor" && i + 1 < argc) {
      minor = static_cast<unsigned>(std::stoul(argv[++i]));
    } else if (a == "--list" && i + 1 < argc) {
      list = argv[++i];
    } else if (a == "--rounds" && i + 1 < argc) {
      rounds = static_cast<unsigned>(std::stoul(argv[++i]));
    } else {
      return usage();
    }
  }
  if ((minor != 12 && minor != 13 && minor != 14) || list.empty() || rounds == 0) return usage();
  qm::GRAMMAR_MINOR_VERSION.store(minor);
  const qm::GrammarTier tier = qm::tier_for_minor(minor);

  std::vector<std::string> texts;
  {
    std::ifstream names(list);
    if (!names) return usage();
    for (std::string path; std::getline(names, path);) {
      if (path.empty()) continue;
      std::ifstream f(path, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
      texts.push_back(std::move(text));
    }
  }

  double best_parse = 1e30, best_table = 1e30, best_analysis = 0, best_checks = 1e30, checks_parse = 0;
  std::size_t refused = 0, table_refused = 0;
  auto started = qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, [&] {
    for (unsigned round = 0; round < rounds; ++round) {
      // File by file, as the check road goes: parse, build and analyse the
      // table, release both; the two phases are timed apart.
      double parse = 0, table_time = 0, analysis = 0;
      refused = table_refused = 0;
      for (const std::string& text : texts) {
        double t0 = now();
        auto m = qm::parse_module_body(text);
        double t1 = now();
        parse += t1 - t0;
        if (!m) {
          ++refused;
          continue;
        }
        bool ok = qm::check_future_imports(m->body).has_value();
        if (ok) {
          auto table = qm::build_symbol_table(m->body, qm::has_future_annotations(m->body), tier);
          double a0 = now();
          ok = table && qm::analyze_symbol_table(*table, tier).has_value();
          analysis += now() - a0;
        }
        table_time += now() - t1;
        if (!ok) ++table_refused;
      }
      if (parse + table_time < best_parse + best_table) {
        best_parse = parse;
        best_table = table_time;
        best_analysis = analysis;
      }
      // The compile-stage entry, as the check road runs it after the parse.
      double checks = 0, parse_again = 0;
      for (const std::string& text : texts) {
        double t0 = now();
        auto m = qm::parse_module_body(text);
        double t1 = now();
        parse_again += t1 - t0;
        if (!m) continue;
        (void)qm::run_compile_checks(m->body);
        checks += now() - t1;
      }
      if (parse_again + checks < checks_parse + best_checks) {
        best_checks = checks;
        checks_parse = parse_again;
      }
    }
  });
  if (!started) return 1;
  std::printf(
      "files=%zu parse_seconds=%.3f table_seconds=%.3f (analysis %.3f) ratio=%.3f refused=%zu table_refused=%zu\n",
      texts.size(), best_parse, best_table, best_analysis, best_table / best_parse, refused, table_refused);
  std::printf("parse %.1f ms, symbol tables (build + analysis) %.1f ms: %.0f%% of the parse (goal: at most 33%%)\n",
              best_parse * 1e3, best_table * 1e3, 100 * best_table / best_parse);
  std::printf("compile: checks_seconds=%.3f parse_and_checks_seconds=%.3f\n", best_checks,
              checks_parse + best_checks);
  return 0;
}
