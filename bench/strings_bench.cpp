// Timings of string atoms, f-strings and t-strings on large inputs: each must
// stay linear in its input. Prints one line per case: name, input size, time.
#include <chrono>
#include <cstdio>
#include <string>

#include "support/grammar_version.hpp"
#include "parser/grammar/parser.hpp"

namespace {

template <class F>
void timed(const char* name, std::size_t size, int reps, F&& f) {
  auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < reps; ++k) f();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / reps;
  std::printf("%-52s %10zu bytes %10.2f ms\n", name, size, ms);
}

void parse(const std::string& source, qm::GrammarTier tier) {
  qm::Parser p = qm::Parser::create(source, tier);
  (void)std::move(p).parse_module();
}

std::string repeat(const std::string& piece, std::size_t n, const std::string& head, const std::string& tail) {
  std::string s = head;
  s.reserve(head.size() + piece.size() * n + tail.size());
  for (std::size_t i = 0; i < n; ++i) s += piece;
  return s + tail;
}

}  // namespace

int main() {
  using qm::GrammarTier;
  const std::string lines = repeat("x = 'abc' \"def\" 'ghi\\n'\n", 20000, "", "");
  const std::string concat = repeat("'a' ", 100000, "x = (", ")\n");
  const std::string fconcat = repeat("f'{a}b' ", 50000, "x = (", ")\n");
  const std::string fields = repeat("{a!r:>{w}.{p}}", 50000, "x = f'", "'\n");
  const std::string debug = repeat("{a + b = }", 50000, "x = f'", "'\n");
  const std::string tfields = repeat("{a=:>10}", 50000, "x = t'", "'\n");
  // A field whose expression fails at its end: the second pass places the
  // message by looking at the field again a bounded number of times.
  const std::string failing = repeat("a + ", 3000, "x = f'{", "}'\n");

  timed("plain strings, 20k lines", lines.size(), 5, [&] { parse(lines, GrammarTier::Py312); });
  timed("100k adjacent plain strings", concat.size(), 5, [&] { parse(concat, GrammarTier::Py312); });
  timed("50k adjacent f-strings", fconcat.size(), 5, [&] { parse(fconcat, GrammarTier::Py313); });
  timed("50k fields with conversion and nested format specifier (3.12)", fields.size(), 5,
        [&] { parse(fields, GrammarTier::Py312); });
  timed("50k fields with conversion and nested format specifier (3.13)", fields.size(), 5,
        [&] { parse(fields, GrammarTier::Py313); });
  timed("50k self-documenting fields", debug.size(), 5, [&] { parse(debug, GrammarTier::Py313); });
  timed("50k t-string interpolations (3.14)", tfields.size(), 5, [&] { parse(tfields, GrammarTier::Py314); });
  timed("failing 3k-operand field (two passes)", failing.size(), 5, [&] { parse(failing, GrammarTier::Py313); });
  return 0;
}
