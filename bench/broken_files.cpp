// The cost of parsing broken files, against clean ones:
//
//   broken_files [--stdlib DIR]
//
// 1. A broken first line followed by N valid lines, for growing N: seconds,
//    rule entries and arena bytes of the parse (both passes). The cost should
//    grow with N as a clean parse of the same lines does.
// 2. With --stdlib: every .py file under DIR parsed as it is, then with an
//    error appended ("\nx +\n"), on one thread; the ratio of the two times
//    (the second pass reads again only the statements it could stop in:
//    the one that failed, mostly), and once more with every statement read
//    again, for comparison.
//
// Each parse runs on a thread with the analysis stack. Peak memory is the
// process's (measure one case at a time with /usr/bin/time for that).

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "parser/grammar/parser.hpp"
#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"

namespace {

struct Cost {
  double seconds = 0;
  qm::ParseWork work;
  bool refused = false;
};

Cost parse(const std::string& text, qm::GrammarTier tier) {
  Cost cost;
  const auto start = std::chrono::steady_clock::now();
  qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, [&] {
    auto m = qm::Parser::create(text, tier).parse_module(&cost.work);
    cost.refused = !m.has_value();
  });
  cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return cost;
}

std::string repeat(const std::string& piece, std::size_t n) {
  std::string s;
  s.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) s += piece;
  return s;
}

struct BrokenLine {
  const char* name;
  std::string line;
};

void broken_line_then_valid_lines() {
  const std::vector<BrokenLine> lines = {
      {"none (clean file)", ""},
      {"[*[*...x]] $ (199 deep)", "[" + repeat("*[", 198) + "*x" + repeat("]", 199) + " $\n"},
      {"del (*(*...x,),) (100 deep)", "del " + repeat("(*", 100) + "x" + repeat(",)", 100) + "\n"},
      {"(((...x +1)...) + (196 deep)", repeat("(", 196) + "x" + repeat(" +1)", 196) + " +\n"},
      {"x +", "x +\n"},
  };
  std::printf("%-32s %9s %10s %14s %14s\n", "broken line", "N", "seconds", "rule entries", "arena bytes");
  for (const BrokenLine& b : lines) {
    for (std::size_t n : {10'000u, 40'000u, 160'000u}) {
      const std::string text = b.line + repeat("x = 1\n", n);
      const Cost c = parse(text, qm::GrammarTier::Py312);
      std::printf("%-32s %9zu %10.4f %14llu %14llu\n", b.name, n, c.seconds,
                  static_cast<unsigned long long>(c.work.rule_steps),
                  static_cast<unsigned long long>(c.work.arena_bytes));
    }
  }
}

void library_with_errors(const std::string& dir) {
  std::vector<std::string> texts;
  std::vector<std::filesystem::path> paths;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_regular_file() && e.path().extension() == ".py") paths.push_back(e.path());
  }
  std::sort(paths.begin(), paths.end());
  std::uint64_t bytes = 0;
  for (const auto& p : paths) {
    std::ifstream f(p, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    bytes += text.size();
    texts.push_back(std::move(text));
  }
  auto run = [&](const char* label, const char* suffix, bool every_statement) {
    Cost total;
    total.work.read_every_statement_again = every_statement;
    std::size_t refused = 0;
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpu_start = std::clock();
    qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, [&] {
      for (const std::string& t : texts) {
        auto m = qm::Parser::create(t + suffix, qm::GrammarTier::Py312).parse_module(&total.work);
        refused += !m.has_value();
      }
    });
    total.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    std::printf("%-26s files=%zu bytes=%llu refused=%zu seconds=%.3f cpu=%.3f rule_entries=%llu arena_bytes=%llu\n",
                label, texts.size(), static_cast<unsigned long long>(bytes), refused, total.seconds, cpu,
                static_cast<unsigned long long>(total.work.rule_steps),
                static_cast<unsigned long long>(total.work.arena_bytes));
    return std::pair{total.seconds, cpu};
  };
  const auto clean = run("as it is", "", false);
  const auto broken = run("error appended", "\nx +\n", false);
  std::printf("ratio %.2f (cpu %.2f)\n", broken.first / clean.first, broken.second / clean.second);
  // The same without the second pass's screen of the statements the first
  // pass accepted: every one of them is read again.
  const auto every = run("error appended, no screen", "\nx +\n", true);
  std::printf("ratio without the screen %.2f (cpu %.2f)\n", every.first / clean.first, every.second / clean.second);
}

}  // namespace

int main(int argc, char** argv) {
  qm::GRAMMAR_MINOR_VERSION.store(12);
  if (argc == 3 && std::string(argv[1]) == "--stdlib") {
    library_with_errors(argv[2]);
    return 0;
  }
  if (argc != 1) {
    std::fprintf(stderr, "usage: broken_files [--stdlib DIR]\n");
    return 2;
  }
  broken_line_then_valid_lines();
  return 0;
}
