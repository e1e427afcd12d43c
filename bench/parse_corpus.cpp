// Parse throughput over a list of files:
//
//   parse_corpus --minor {12|13|14} --list FILE [--threads N] [--rounds R] [--show-refused]
//
// Reads every listed file into memory first, then parses them all (lexing,
// parsing and releasing the tree; the biggest files first) on N threads with
// 64 MiB stacks, R times over on the same threads (default once), and prints
// one line for the parse phase alone:
//
//   files=N bytes=B refused=R seconds=S cpu_seconds=C faults=F pool_bytes=P
//
// S, C and F are the first round's wall clock, CPU time over all threads and
// minor page faults (the first round counts from the start of the first
// thread, and its parsing starts when all have started; the last round ends
// when they have exited); with R > 1, `best_seconds=`,
// `best_cpu_seconds=` and `best_faults=` of the fastest later round come
// before P, the bytes that the process's block pool has mapped
// (support/big_blocks.hpp). The same figures follow in words. CPU time is
// steadier than the wall clock on a busy machine. Each thread parses with its
// own workspace (the token arrays and scratch stacks that Parser::create draws
// from the thread's ParseWorkspace); the later rounds show what a process that
// parses batch after batch sees. tools/bench_cpython_parse.py measures
// CPython's own ast.parse over the same list in the same form.

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "support/big_blocks.hpp"
#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"
#include "parser/grammar/parser.hpp"

namespace {

struct Input {
  std::string path;
  std::string text;
};

struct Outcome {
  bool refused = false;
  std::string message;
  std::uint32_t line = 0;
};

struct Shared {
  const std::vector<Input>* inputs = nullptr;
  std::vector<Outcome>* outcomes = nullptr;
  // The inputs by decreasing size: the threads take the big files first, so
  // that the last file taken is a small one and the threads finish together.
  const std::vector<std::size_t>* order = nullptr;
  qm::GrammarTier tier = qm::GrammarTier::Py312;
  unsigned rounds = 1;
  // The workers and the main thread meet here before each round, and after
  // each round but the last (after which the workers exit). The first round
  // starts once every worker has started, as the engine's pool starts a batch:
  // starting a thread maps its stack, which waits while the started threads
  // map their first blocks in, so workers that parse while others start slow
  // the starting down.
  std::barrier<>* meet = nullptr;
  // On a cache line of its own: the threads read the fields above at every file.
  alignas(64) std::atomic<std::size_t> next{0};
};

void parse_round(Shared& shared) {
  for (;;) {
    const std::size_t k = shared.next.fetch_add(1, std::memory_order_relaxed);
    if (k >= shared.order->size()) break;
    const std::size_t i = (*shared.order)[k];
    const Input& in = (*shared.inputs)[i];
    qm::Parser parser = qm::Parser::create(in.text, shared.tier);
    auto module = std::move(parser).parse_module();
    if (!module) {
      Outcome& o = (*shared.outcomes)[i];
      o.refused = true;
      o.message = module.error().message;
      o.line = module.error().line;
    }
  }
}

void* worker(void* arg) {
  auto* shared = static_cast<Shared*>(arg);
  for (unsigned r = 0; r < shared->rounds; ++r) {
    shared->meet->arrive_and_wait();
    parse_round(*shared);
    if (r + 1 < shared->rounds) shared->meet->arrive_and_wait();
  }
  return nullptr;
}

// The process's clocks and minor page faults.
struct Sample {
  std::chrono::steady_clock::time_point wall;
  double cpu = 0;
  long faults = 0;

  static Sample now() {
    Sample s;
    s.wall = std::chrono::steady_clock::now();
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    s.cpu = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    s.faults = u.ru_minflt;
    return s;
  }
};

struct Round {
  double seconds = 0;
  double cpu_seconds = 0;
  long faults = 0;
};

Round between(const Sample& a, const Sample& b) {
  return Round{std::chrono::duration<double>(b.wall - a.wall).count(), b.cpu - a.cpu, b.faults - a.faults};
}

int usage() {
  std::cerr << "usage: parse_corpus --minor {12|13|14} --list FILE [--threads N] [--rounds R] [--show-refused]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned minor = 0;
  std::string list;
  unsigned threads = 1;
  unsigned rounds = 1;
  bool show_refused = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--minor" && i + 1 < argc) {
      minor = static_cast<unsigned>(std::stoul(argv[++i]));
    } else if (a == "--list" && i + 1 < argc) {
      list = argv[++i];
    } else if (a == "--threads" && i + 1 < argc) {
      threads = static_cast<unsigned>(std::stoul(argv[++i]));
    } else if (a == "--rounds" && i + 1 < argc) {
      rounds = static_cast<unsigned>(std::stoul(argv[++i]));
    } else if (a == "--show-refused") {
      show_refused = true;
    } else {
      return usage();
    }
  }
  if ((minor != 12 && minor != 13 && minor != 14) || list.empty() || threads == 0 || rounds == 0) return usage();
  qm::GRAMMAR_MINOR_VERSION.store(minor);

  std::vector<Input> inputs;
  std::uint64_t bytes = 0;
  {
    std::ifstream names(list);
    if (!names) {
      std::cerr << "parse_corpus: cannot read " << list << "\n";
      return 1;
    }
    std::string path;
    while (std::getline(names, path)) {
      if (path.empty()) continue;
      std::ifstream f(path, std::ios::binary);
      if (!f) {
        std::cerr << "parse_corpus: cannot read " << path << "\n";
        return 1;
      }
      std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      // The byte-order mark belongs to decoding, which comes before parsing.
      if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
      bytes += text.size();
      inputs.push_back(Input{path, std::move(text)});
    }
  }

  std::vector<Outcome> outcomes(inputs.size());
  std::vector<std::size_t> order(inputs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return inputs[a].text.size() > inputs[b].text.size(); });
  std::barrier<> meet(static_cast<std::ptrdiff_t>(threads) + 1);
  Shared shared;
  shared.inputs = &inputs;
  shared.outcomes = &outcomes;
  shared.order = &order;
  shared.tier = qm::tier_for_minor(minor);
  shared.rounds = rounds;
  shared.meet = &meet;

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, qm::ANALYSIS_STACK_BYTES);
  std::vector<pthread_t> pool(threads);
  std::vector<Round> figures;
  Sample start = Sample::now();
  for (auto& t : pool) {
    if (pthread_create(&t, &attr, worker, &shared) != 0) {
      std::cerr << "parse_corpus: cannot start a thread\n";
      return 1;
    }
  }
  pthread_attr_destroy(&attr);
  for (unsigned r = 0; r < rounds; ++r) {
    if (r > 0) {
      shared.next.store(0, std::memory_order_relaxed);
      start = Sample::now();
    }
    meet.arrive_and_wait();
    if (r + 1 < rounds) {
      meet.arrive_and_wait();
    } else {
      for (auto& t : pool) pthread_join(t, nullptr);
    }
    figures.push_back(between(start, Sample::now()));
  }

  std::size_t refused = 0;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    if (!outcomes[i].refused) continue;
    ++refused;
    if (show_refused) {
      std::cout << "refused " << inputs[i].path << ":" << outcomes[i].line << ": " << outcomes[i].message << "\n";
    }
  }
  const double mb = static_cast<double>(bytes) / 1e6;
  const Round& first = figures.front();
  std::printf("files=%zu bytes=%llu refused=%zu seconds=%.3f cpu_seconds=%.3f faults=%ld", inputs.size(),
              static_cast<unsigned long long>(bytes), refused, first.seconds, first.cpu_seconds, first.faults);
  Round best = first;
  if (rounds > 1) {
    best = *std::min_element(figures.begin() + 1, figures.end(),
                             [](const Round& a, const Round& b) { return a.seconds < b.seconds; });
    std::printf(" best_seconds=%.3f best_cpu_seconds=%.3f best_faults=%ld", best.seconds, best.cpu_seconds,
                best.faults);
  }
  std::printf(" pool_bytes=%zu\n", qm::pool_mapped_bytes());
  std::printf("Parsed %zu of %zu files (%.1f MB) for Python 3.%u on %u thread%s; %zu refused.\n",
              inputs.size() - refused, inputs.size(), mb, minor, threads, threads == 1 ? "" : "s", refused);
  const auto say = [&](const char* which, const Round& r) {
    std::printf("%s: %.3f s, %.1f MB/s; CPU time %.3f s, %.1f MB per CPU second; %ld page faults.\n", which,
                r.seconds, r.seconds > 0 ? mb / r.seconds : 0.0, r.cpu_seconds,
                r.cpu_seconds > 0 ? mb / r.cpu_seconds : 0.0, r.faults);
  };
  say(rounds > 1 ? "First round" : "Parse", first);
  if (rounds > 1) say("Best later round", best);
  std::printf("The block pool holds %.1f MiB (at most %.0f).\n", static_cast<double>(qm::pool_mapped_bytes()) / 1048576.0,
              static_cast<double>(qm::POOL_REGION_BYTES) / 1048576.0);
  return 0;
}
