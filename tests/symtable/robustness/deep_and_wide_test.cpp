// The builder and the analysis on the deepest trees the parser accepts (on the
// 64 MiB analysis stack) and on very wide modules: many names, many methods,
// many sibling lambdas must cost linear work. Linearity compares the processor
// time of the table (build and analysis, not the parse) at n and 4n with a
// generous margin; no absolute timings.

#include <gtest/gtest.h>
#include <time.h>

#include <functional>
#include <string>

#include "parser/grammar/parser.hpp"
#include "parser/symtable/symbol_table.hpp"
#include "support/grammar_version.hpp"
#include "support/stack_thread.hpp"

namespace {

std::string repeat(std::string_view piece, std::size_t n) {
  std::string s;
  s.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) s += piece;
  return s;
}

double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct TableRun {
  bool parsed = false;
  bool built = false;  // build and analysis both passed
  std::string error;
  std::size_t scopes = 0;
  double seconds = 0;  // processor time of the build and the analysis
};

TableRun run_table(const std::string& source, unsigned minor) {
  TableRun out;
  auto started = qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, [&] {
    qm::GRAMMAR_MINOR_VERSION.store(minor);
    auto tier = qm::tier_for_minor(minor);
    auto module = qm::parse_module_body(source);
    if (!module) return;
    out.parsed = true;
    double t0 = thread_seconds();
    auto table = qm::build_symbol_table(module->body, false, tier);
    if (table) {
      auto done = qm::analyze_symbol_table(*table, tier);
      out.built = done.has_value();
      if (!done) out.error = done.error().message;
      out.scopes = table->scopes.size();
    } else {
      out.error = table.error().message;
    }
    out.seconds = thread_seconds() - t0;
  });
  EXPECT_TRUE(started.has_value());
  return out;
}

struct DeepForm {
  const char* name;
  std::function<std::string(std::size_t)> make;
};

// The largest n at which the parser accepts make(n) (it accepts n = 1).
std::size_t deepest_accepted(const DeepForm& f, unsigned minor) {
  auto accepted = [&](std::size_t n) {
    bool ok = false;
    auto started = qm::run_with_stack(qm::ANALYSIS_STACK_BYTES, [&] {
      qm::GRAMMAR_MINOR_VERSION.store(minor);
      ok = qm::parse_module_body(f.make(n)).has_value();
    });
    return started && ok;
  };
  std::size_t lo = 1, hi = 2;
  while (accepted(hi) && hi < 1'000'000) lo = hi, hi *= 2;
  while (hi - lo > 1) {
    std::size_t mid = lo + (hi - lo) / 2;
    (accepted(mid) ? lo : hi) = mid;
  }
  return lo;
}

std::string nested_blocks(std::string_view head, std::string_view tail, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s.append(i, ' ');
    s += head;
    s += std::to_string(i);
    s += tail;
  }
  s.append(n, ' ');
  s += "return x\n";
  return s;
}

const DeepForm DEEP_FORMS[] = {
    {"lambdas", [](std::size_t n) { return "f = " + repeat("lambda: ", n) + "x\n"; }},
    {"lambdas with defaults", [](std::size_t n) { return repeat("lambda a=", n) + "x" + repeat(": a", n) + "\n"; }},
    {"unary minus", [](std::size_t n) { return repeat("-", n) + "x\n"; }},
    {"plus chain", [](std::size_t n) { return "x" + repeat("+x", n) + "\n"; }},
    {"conditionals", [](std::size_t n) { return repeat("a if b else ", n) + "c\n"; }},
    {"calls chained", [](std::size_t n) { return "f" + repeat("()", n) + "\n"; }},
    {"attributes", [](std::size_t n) { return "a" + repeat(".b", n) + "\n"; }},
    {"power chain", [](std::size_t n) { return repeat("x**", n) + "x\n"; }},
    {"comprehensions in parentheses", [](std::size_t n) {
       return repeat("[x for x in ", n) + "y" + repeat("]", n) + "\n";
     }},
    {"nested functions", [](std::size_t n) { return nested_blocks("def f", "(x):\n", n); }},
    {"nested classes", [](std::size_t n) { return nested_blocks("class C", ":\n", n); }},
    {"nested ifs", [](std::size_t n) { return nested_blocks("if x", ":\n", n) + "\n"; }},
    {"elif chain", [](std::size_t n) { return "if a:\n  pass\n" + repeat("elif b:\n  x = y\n", n); }},
    {"nested generics", [](std::size_t n) { return nested_blocks("def f", "[T: T](x):\n", n); }},
};

class DeepTable : public ::testing::TestWithParam<DeepForm> {};

TEST_P(DeepTable, DeepestAcceptedFormBuildsAndAnalyses) {
  const DeepForm& f = GetParam();
  // 3.14: the tier with the most scopes per definition (annotation scopes).
  for (unsigned minor : {14u}) {
    std::size_t n = deepest_accepted(f, minor);
    TableRun r = run_table(f.make(n), minor);
    ASSERT_TRUE(r.parsed) << f.name << " n=" << n;
    EXPECT_TRUE(r.built) << f.name << " at n=" << n << ": " << r.error;
    RecordProperty(std::string(f.name) + " 3." + std::to_string(minor), std::to_string(n));
  }
}

INSTANTIATE_TEST_SUITE_P(Robustness, DeepTable, ::testing::ValuesIn(DEEP_FORMS),
                         [](const auto& info) {
                           std::string s = info.param.name;
                           for (char& c : s) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return s;
                         });

struct WideForm {
  const char* name;
  std::function<std::string(std::size_t)> make;
  std::size_t n;  // the large size
};

const WideForm WIDE_FORMS[] = {
    {"distinct names", [](std::size_t n) {
       std::string s;
       for (std::size_t i = 0; i < n; ++i) s += "n" + std::to_string(i) + " = m" + std::to_string(i) + "\n";
       return s;
     },
     200'000},
    {"methods of one class", [](std::size_t n) {
       std::string s = "class C:\n";
       for (std::size_t i = 0; i < n; ++i) s += "    def m" + std::to_string(i) + "(self): return __x\n";
       return s;
     },
     50'000},
    {"sibling lambdas", [](std::size_t n) { return "def f(a):\n    return [" + repeat("lambda: a, ", n) + "]\n"; },
     100'000},
    {"free names of many closures", [](std::size_t n) {
       std::string s = "def f():\n";
       for (std::size_t i = 0; i < n; ++i) s += "    v" + std::to_string(i) + " = 1\n";
       for (std::size_t i = 0; i < n; ++i) s += "    def g" + std::to_string(i) + "(): return v" + std::to_string(i) + "\n";
       return s;
     },
     20'000},
};

class WideTable : public ::testing::TestWithParam<WideForm> {};

TEST_P(WideTable, LinearInTheNumberOfNamesAndScopes) {
  const WideForm& f = GetParam();
  TableRun small = run_table(f.make(f.n / 4), 14);
  TableRun large = run_table(f.make(f.n), 14);
  ASSERT_TRUE(small.built) << small.error;
  ASSERT_TRUE(large.built) << large.error;
  EXPECT_LE(large.seconds, 4 * 3.0 * small.seconds + 0.05)
      << f.name << ": " << small.seconds << " s at n/4, " << large.seconds << " s at n";
}

INSTANTIATE_TEST_SUITE_P(Robustness, WideTable, ::testing::ValuesIn(WIDE_FORMS),
                         [](const auto& info) {
                           std::string s = info.param.name;
                           for (char& c : s) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return s;
                         });

}  // namespace
