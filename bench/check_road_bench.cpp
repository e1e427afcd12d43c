// Check-road throughput over a list of files, on one thread:
//
//   check_road_bench --minor {12|13|14} --list FILE [--rounds N]
//
// Reads every listed file into memory first, then, on one thread with a 64 MiB
// stack, runs check_file_rules on each file (every rule group on, strict
// profile) and prints
//
//   files=N bytes=B failures=F findings=D seconds=S
//
// and then, from a second pass that repeats the road's steps with a clock
// around each, the share of the time taken by decoding, parsing, the source
// file, the facts and each rule group. tools/bench_cpython_parse.py --compile
// measures CPython's compile() over the same list in the same form. With --rounds the
// timed passes repeat and the fastest is kept.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/road/check_road.hpp"
#include "engine/source/decoding.hpp"
#include "parser/grammar/parse.hpp"
#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Input {
  std::string path;
  std::string raw;
};

const qm::Settings SETTINGS{"strict", 79, 40, 50, 100, {"QX"}, {}};

// The road's steps one by one, each under the clock, adding to `shares`.
void timed_steps(const Input& in, std::map<std::string, double>& shares) {
  auto t = Clock::now();
  auto decoded = qm::decode_source(in.raw);
  shares["decode"] += since(t);
  if (!decoded || decoded->find('\0') != std::string_view::npos) return;
  t = Clock::now();
  auto parsed = qm::parse_module_with_comments(*decoded);
  shares["parse"] += since(t);
  if (!parsed) return;
  t = Clock::now();
  const qm::SourceFile source = qm::SourceFile::build(*decoded, parsed->second);
  shares["source file"] += since(t);
  t = Clock::now();
  std::vector<qm::FunctionFact> functions;
  std::vector<qm::ClassFact> classes;
  const qm::NodeList<qm::Stmt*> body = parsed->first.body;
  qm::collect_definitions(body, false, functions, classes);
  shares["facts: definitions"] += since(t);
  t = Clock::now();
  auto bindings = qm::collect_bindings(source, body);
  shares["facts: bindings"] += since(t);
  t = Clock::now();
  auto constants = qm::collect_module_constants(body);
  auto aliases = qm::collect_type_alias_names(body);
  shares["facts: constants, type aliases"] += since(t);
  qm::RuleContext context{
      std::move(bindings),  std::move(functions), std::move(classes), {}, source, body, SETTINGS,
      std::move(constants), std::move(aliases), {}};
  for (const qm::RuleGroup& group : qm::RULE_GROUPS) {
    t = Clock::now();
    group.run(context);
    shares["group: " + std::string(group.label)] += since(t);
  }
  t = Clock::now();
  auto tree = std::move(parsed->first);
  { auto dropped = std::move(tree); }
  shares["tree release"] += since(t);
}

}  // namespace

int main(int argc, char** argv) {
  int minor = 12, rounds = 1;
  std::string list;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--minor" && i + 1 < argc)
      minor = std::atoi(argv[++i]);
    else if (a == "--list" && i + 1 < argc)
      list = argv[++i];
    else if (a == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else {
      std::fprintf(stderr, "usage: check_road_bench --minor {12|13|14} --list FILE [--rounds N]\n");
      return 2;
    }
  }
  qm::GRAMMAR_MINOR_VERSION.store(static_cast<std::uint32_t>(minor));
  std::vector<Input> inputs;
  std::size_t bytes = 0;
  std::ifstream l(list);
  if (!l) {
    std::fprintf(stderr, "check_road_bench: cannot read %s\n", list.c_str());
    return 2;
  }
  for (std::string p; std::getline(l, p);) {
    if (p.empty()) continue;
    std::ifstream f(p, std::ios::binary);
    inputs.push_back({p, std::string(std::istreambuf_iterator<char>(f), {})});
    bytes += inputs.back().raw.size();
  }

  auto run = [&] {
    double best = 1e30;
    std::size_t failures = 0, findings = 0;
    for (int r = 0; r < rounds; ++r) {
      failures = findings = 0;
      const auto start = Clock::now();
      for (const Input& in : inputs) {
        const qm::CheckResult result = qm::check_file_rules(in.path, in.raw, SETTINGS);
        if (result)
          findings += result->size();
        else
          ++failures;
      }
      best = std::min(best, since(start));
    }
    std::printf("files=%zu bytes=%zu failures=%zu findings=%zu seconds=%.3f\n", inputs.size(), bytes,
                failures, findings, best);
    std::map<std::string, double> shares;
    for (const Input& in : inputs) timed_steps(in, shares);
    double total = 0;
    for (const auto& [step, s] : shares) total += s;
    std::vector<std::pair<double, std::string>> order;
    for (const auto& [step, s] : shares) order.emplace_back(s, step);
    std::ranges::sort(order, std::greater<>());
    std::printf("shares of the timed steps (%.3f s in all):\n", total);
    for (const auto& [s, step] : order)
      std::printf("  %-36s %7.3f s  %5.1f%%\n", step.c_str(), s, 100 * s / total);
  };
  if (!qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, run)) {
    std::fprintf(stderr, "check_road_bench: cannot start the analysis thread\n");
    return 1;
  }
  return 0;
}
