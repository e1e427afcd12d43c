// Timings of the literal services on large inputs: every one must stay linear
// (or bounded) in its input. Prints one line per case: name, input size, time.
#include <chrono>
#include <cstdio>
#include <string>

#include "parser/literals/constant_repr.hpp"
#include "parser/literals/literals.hpp"
#include "parser/literals/nfkc.hpp"
#include "parser/literals/unicode.hpp"

namespace {

// Runs f reps times and prints the mean time per call in microseconds; size is only printed, never
// used in the timing.
template <class F>
void timed(const char* name, std::size_t size, int reps, F&& f) {
  auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < reps; ++k) f();
  double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / reps;
  std::printf("%-44s %10zu bytes %12.1f us\n", name, size, us);
}

}  // namespace

int main() {
  using namespace qm;
  // Integer literals: the largest convertible ones and huge refused ones.
  std::string dec(4300, '7'), hex = "0x" + std::string(3571, 'f'), bin = "0b1" + std::string(14284, '0');
  // These ten-million-digit literals are timed to show that refusing an oversized number stays
  // cheap instead of converting it first.
  std::string huge_hex = "0x" + std::string(10'000'000, 'f'), huge_dec(10'000'000, '9');
  timed("parse_number 4300-digit decimal", dec.size(), 200, [&] { (void)parse_number(dec); });
  timed("parse_number 3571-digit hexadecimal", hex.size(), 50, [&] { (void)parse_number(hex); });
  timed("parse_number 14285-digit binary", bin.size(), 50, [&] { (void)parse_number(bin); });
  timed("parse_number 10M-digit hexadecimal (refused)", huge_hex.size(), 5, [&] { (void)parse_number(huge_hex); });
  timed("parse_number 10M-digit decimal (refused)", huge_dec.size(), 5, [&] { (void)parse_number(huge_dec); });
  // The 22 is the length of the float literal passed.
  timed("parse_number float", 22, 100000, [] { (void)parse_number("1.2345678901234567e-300"); });

  // The piece is repeated until the body reaches one megabyte, so plain text, each escape form and
  // a raw UTF-8 character appear over and over.
  std::string body;
  while (body.size() < 1'000'000) body += "plain \\x41\\u00e9\\N{SNOWMAN}\\t\xC3\xA9 ";
  (void)lookup_unicode_name("SNOWMAN", GrammarTier::Py312);  // builds the first map
  timed("decode_string_escapes 1 MB", body.size(), 5, [&] { (void)decode_string_escapes(body, false, GrammarTier::Py312); });
  // The decoded code points become the input of the repr case; value() throws if decoding fails.
  auto cps = decode_string_escapes(body, false, GrammarTier::Py312).value();
  // The size printed here is the number of code points, not bytes.
  timed("python_str_repr 1 MB", cps.size(), 5, [&] {
    // A fresh string for each call keeps the appended output from piling up across repetitions.
    std::string out;
    python_str_repr(out, cps);
  });
  std::string ascii_id(1'000'000, 'a'), mixed_id;
  while (mixed_id.size() < 1'000'000) mixed_id += "e\xCC\x81\xEF\xAC\x81\xEA\xB0\x80";
  timed("normalize_identifier 1 MB ASCII", ascii_id.size(), 20, [&] { (void)normalize_identifier(ascii_id); });
  timed("normalize_identifier 1 MB non-ASCII", mixed_id.size(), 5, [&] { (void)normalize_identifier(mixed_id); });
  std::string run = "a";
  // With 100,000 marks of two bytes each after the leading letter, the input is 200,001 bytes.
  for (int k = 0; k < 100'000; ++k) run += k % 2 ? "\xCC\x81" : "\xCC\x96";  // one long run of marks
  timed("normalize_identifier 100k combining marks", run.size(), 5, [&] { (void)normalize_identifier(run); });
  timed("python_float_repr", 8, 100000, [] { (void)python_float_repr(0.1 + 0.2, true); });
  return 0;
}
