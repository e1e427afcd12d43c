// Parse throughput over generated big files, one kind of bulk each:
//
//   parse_generated [--minor {12|13|14}] [--scale F] [--rounds N] [--only NAME]
//
// Builds each text in memory (about 12 MB at scale 1), parses it N times (3 by
// default) on one thread with a 64 MiB stack, and prints the best round per text,
// in wall-clock time and in the thread's CPU time (steadier on a busy machine):
//
//   short-statements bytes=B seconds=S mb_per_s=M cpu_seconds=C cpu_mb_per_s=N
//
// The texts: many short statements; one long list display; long string
// literals (many lines of them, and one huge triple-quoted one); and nesting
// as deep as the parser accepts (brackets, unary operators, attribute chains),
// together and each form apart.
// Compare the figures with parse_corpus over the standard library.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "parser/grammar/parser.hpp"
#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"

namespace {

struct Text {
  std::string name;
  std::string source;
};

std::string repeat_lines(const std::string& line, std::size_t bytes) {
  std::string out;
  out.reserve(bytes + line.size());
  while (out.size() < bytes) out += line;
  return out;
}

std::vector<Text> generate(double scale) {
  const auto bytes = static_cast<std::size_t>(12e6 * scale);
  std::vector<Text> texts;
  texts.push_back({"short-statements", repeat_lines("x = 1\n", bytes)});
  {
    std::string s = "x = [";
    while (s.size() < bytes) s += "123456, ";
    s += "]\n";
    texts.push_back({"long-display", std::move(s)});
  }
  {
    std::string body(2000, 'a');
    for (std::size_t i = 0; i < body.size(); i += 50) body[i] = ' ';
    texts.push_back({"long-string-lines", repeat_lines("s = '" + body + "'\n", bytes)});
    std::string doc = "'''";
    doc += repeat_lines("A long docstring line, with words and \xC3\xA9 accents.\n", bytes);
    doc += "'''\n";
    texts.push_back({"huge-string", std::move(doc)});
  }
  {
    // Brackets stop at the lexer's limit of 200 open at once; unary operators
    // and attribute chains nest rules to well below the parser's 4000 levels.
    std::string line = "x = " + std::string(190, '(') + "1" + std::string(190, ')') + "\n";
    line += "y = " + std::string(2000, '-') + "1\n";
    line += "z = a";
    for (int i = 0; i < 1000; ++i) line += ".b";
    line += "\n";
    texts.push_back({"deep-nesting", repeat_lines(line, bytes)});
    // Its three forms apart, each about a third of the bytes.
    texts.push_back({"deep-brackets",
                     repeat_lines("x = " + std::string(190, '(') + "1" + std::string(190, ')') + "\n", bytes / 3)});
    texts.push_back({"deep-unary", repeat_lines("y = " + std::string(2000, '-') + "1\n", bytes / 3)});
    std::string chain = "z = a";
    for (int i = 0; i < 1000; ++i) chain += ".b";
    texts.push_back({"deep-attributes", repeat_lines(chain + "\n", bytes / 3)});
  }
  return texts;
}

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned minor = 12;
  double scale = 1.0;
  int rounds = 3;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--minor" && i + 1 < argc) {
      minor = static_cast<unsigned>(std::stoul(argv[++i]));
    } else if (a == "--scale" && i + 1 < argc) {
      scale = std::stod(argv[++i]);
    } else if (a == "--rounds" && i + 1 < argc) {
      rounds = std::stoi(argv[++i]);
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::cerr << "usage: parse_generated [--minor {12|13|14}] [--scale F] [--rounds N] [--only NAME]\n";
      return 2;
    }
  }
  if (minor != 12 && minor != 13 && minor != 14) return 2;
  qm::GRAMMAR_MINOR_VERSION.store(minor);
  const qm::GrammarTier tier = qm::tier_for_minor(minor);
  const std::vector<Text> texts = generate(scale);
  int status = 0;
  auto ran = qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, [&] {
    for (const Text& t : texts) {
      if (!only.empty() && t.name != only) continue;
      double best = 1e30, best_cpu = 1e30;
      for (int r = 0; r < rounds; ++r) {
        auto start = std::chrono::steady_clock::now();
        const double cpu_start = thread_cpu_seconds();
        qm::Parser parser = qm::Parser::create(t.source, tier);
        auto module = std::move(parser).parse_module();
        if (!module) {
          std::cerr << t.name << ": refused: " << module.error().message << "\n";
          status = 1;
          break;
        }
        module = qm::Module();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        best_cpu = std::min(best_cpu, thread_cpu_seconds() - cpu_start);
      }
      const double mb = static_cast<double>(t.source.size()) / 1e6;
      std::printf("%-18s bytes=%zu seconds=%.3f mb_per_s=%.1f cpu_seconds=%.3f cpu_mb_per_s=%.1f\n",
                  t.name.c_str(), t.source.size(), best, mb / best, best_cpu, mb / best_cpu);
    }
  });
  if (!ran) {
    std::cerr << "parse_generated: cannot start a thread\n";
    return 1;
  }
  return status;
}
