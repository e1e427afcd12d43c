// Parse throughput over a list of files:
//
//   parse_corpus --minor {12|13|14} --list FILE [--threads N] [--show-refused]
//
// Reads every listed file into memory first, then parses them all (lexing,
// parsing and releasing the tree; the biggest files first) on N threads with
// 64 MiB stacks, and prints one line for the parse phase alone:
//
//   files=N bytes=B refused=R seconds=S cpu_seconds=C
//
// followed by the same figures in words (C: the CPU time of the parse phase
// over all threads, steadier than the wall clock on a busy machine). Each
// thread parses with its own workspace (the token arrays, scratch stacks and
// arena chunks that Parser::create draws from the thread's ParseWorkspace). tools/bench_cpython_parse.py measures
// CPython's own ast.parse over the same list in the same form.

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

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
  // On a cache line of its own: the threads read the fields above at every file.
  alignas(64) std::atomic<std::size_t> next{0};
};

void* worker(void* arg) {
  auto* shared = static_cast<Shared*>(arg);
  for (;;) {
    const std::size_t k = shared->next.fetch_add(1, std::memory_order_relaxed);
    if (k >= shared->order->size()) break;
    const std::size_t i = (*shared->order)[k];
    const Input& in = (*shared->inputs)[i];
    qm::Parser parser = qm::Parser::create(in.text, shared->tier);
    auto module = std::move(parser).parse_module();
    if (!module) {
      Outcome& o = (*shared->outcomes)[i];
      o.refused = true;
      o.message = module.error().message;
      o.line = module.error().line;
    }
  }
  return nullptr;
}

double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int usage() {
  std::cerr << "usage: parse_corpus --minor {12|13|14} --list FILE [--threads N] [--show-refused]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned minor = 0;
  std::string list;
  unsigned threads = 1;
  bool show_refused = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--minor" && i + 1 < argc) {
      minor = static_cast<unsigned>(std::stoul(argv[++i]));
    } else if (a == "--list" && i + 1 < argc) {
      list = argv[++i];
    } else if (a == "--threads" && i + 1 < argc) {
      threads = static_cast<unsigned>(std::stoul(argv[++i]));
    } else if (a == "--show-refused") {
      show_refused = true;
    } else {
      return usage();
    }
  }
  if ((minor != 12 && minor != 13 && minor != 14) || list.empty() || threads == 0) return usage();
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
  Shared shared;
  shared.inputs = &inputs;
  shared.outcomes = &outcomes;
  shared.order = &order;
  shared.tier = qm::tier_for_minor(minor);

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, qm::ANALYSIS_STACK_BYTES);
  std::vector<pthread_t> pool(threads);
  auto start = std::chrono::steady_clock::now();
  const double cpu_start = process_cpu_seconds();
  for (auto& t : pool) {
    if (pthread_create(&t, &attr, worker, &shared) != 0) {
      std::cerr << "parse_corpus: cannot start a thread\n";
      return 1;
    }
  }
  for (auto& t : pool) pthread_join(t, nullptr);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu_seconds = process_cpu_seconds() - cpu_start;
  pthread_attr_destroy(&attr);

  std::size_t refused = 0;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    if (!outcomes[i].refused) continue;
    ++refused;
    if (show_refused) {
      std::cout << "refused " << inputs[i].path << ":" << outcomes[i].line << ": " << outcomes[i].message << "\n";
    }
  }
  std::printf("files=%zu bytes=%llu refused=%zu seconds=%.3f cpu_seconds=%.3f\n", inputs.size(),
              static_cast<unsigned long long>(bytes), refused, seconds, cpu_seconds);
  std::printf("Parsed %zu of %zu files (%.1f MB) for Python 3.%u in %.3f s on %u thread%s: %.1f MB/s; %zu refused.\n",
              inputs.size() - refused, inputs.size(), static_cast<double>(bytes) / 1e6, minor, seconds, threads,
              threads == 1 ? "" : "s", seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0.0, refused);
  std::printf("CPU time %.3f s: %.1f MB per CPU second.\n", cpu_seconds,
              cpu_seconds > 0 ? static_cast<double>(bytes) / 1e6 / cpu_seconds : 0.0);
  return 0;
}
