// QK102 and the normalised literal keys: the rule's cases, the exact integer
// text of floats against Python's int(float), and the repeats in random
// dictionary displays against the length of the dict Python builds from them.

#include "engine/correctness/literal_keys.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "../../python_runs.hpp"
#include "check_support.hpp"
#include "../../work_growth.hpp"
#include "parser/grammar/parser.hpp"

namespace qm {
namespace {

// The QK102 findings of a program with their messages.
std::vector<std::string> repeats(const std::string& source) {
  // Parse or front-end errors are kept next to the QK102 findings, so a source that fails to
  // compile shows up as a mismatch instead of as a clean display with no repeats.
  std::vector<std::string> out;
  for (const std::string& f : test::findings_of(source, GrammarTier::Py314, true))
    if (f.starts_with("QK102") || f.find("error: ") != std::string::npos) out.push_back(f);
  return out;
}

std::string at_line(int line, int column, int earlier) {
  return "QK102 " + std::to_string(line) + ":" + std::to_string(column) +
         " Duplicate literal dictionary key; earlier key at line " + std::to_string(earlier) + ".";
}

// The rows pin down which keys count as equal: numbers compare by value across int, float, complex
// and bool, so 1, 1.0 and True collide; strings compare after escapes and implicit concatenation,
// but str and bytes never meet. A `**` unpacking or a non-literal key between two equal keys hides
// the repeat, while one before both leaves it reported.
TEST(LiteralKeys, RepeatedKeys) {
  struct Case {
    const char* source;
    std::vector<std::string> findings;
  } cases[] = {
      // The remembered line moves to the latest repeat.
      {"{1: a,\n 1.0: b,\n True: c}", {at_line(2, 2, 1), at_line(3, 2, 2)}},
      {"{1: a, 1: b, 1: c}", {at_line(1, 8, 1), at_line(1, 14, 1)}},
      {"{0: a, -0: b, 0.0: c, -0.0: d, 0j: e, False: f}",
       {at_line(1, 8, 1), at_line(1, 15, 1), at_line(1, 23, 1), at_line(1, 32, 1), at_line(1, 39, 1)}},
      {"{'a': 1, b'a': 2}", {}},
      {"{'a': 1, 'a' '': 2}", {at_line(1, 10, 1)}},
      {"{'a': 1, u'\\x61': 2, \"\"\"a\"\"\": 3}", {at_line(1, 10, 1), at_line(1, 22, 1)}},
      {"{b'a': 1, rb'a': 2}", {at_line(1, 11, 1)}},
      {"{(1, 2): a, (1, 2.0): b}", {at_line(1, 13, 1)}},
      {"{(): a, (): b}", {at_line(1, 9, 1)}},
      {"{(1, [2]): a, (1, [2]): b}", {}},
      {"{1: a, **d, 1: b}", {}},
      {"{1: a, x: b, 1: c}", {}},
      {"{**d, 1: a, 1: b}", {at_line(1, 13, 1)}},
      {"{1j: a, 1.0j: b}", {at_line(1, 9, 1)}},
      {"{1j: a, 1: b}", {}},
      {"{-1j: a, 1j: b}", {}},
      {"{-1: a, -1.0: b}", {at_line(1, 9, 1)}},
      {"{+1: a, 1: b}", {at_line(1, 9, 1)}},
      {"{--1: a, 1: b}", {}},
      {"{1e999: a, 2e999: b}", {at_line(1, 12, 1)}},
      {"{-1e999: a, 1e999: b}", {}},
      {"{0.5: a, 0.50: b}", {at_line(1, 10, 1)}},
      {"{0.1: a, 0.2: b}", {}},
      {"{10**0: a, 1: b}", {}},
      {"{None: a, None: b}", {at_line(1, 11, 1)}},
      {"{...: a, ...: b}", {at_line(1, 10, 1)}},
      {"{16: a, 0x10: b, 0o20: c, 0b1_0000: d}", {at_line(1, 9, 1), at_line(1, 18, 1), at_line(1, 27, 1)}},
      {"{1e23: a, 100000000000000000000000: b}", {}},
      {"{1e23: a, 99999999999999991611392: b}", {at_line(1, 11, 1)}},
      {"{9007199254740993.0: a, 9007199254740992: b}", {at_line(1, 25, 1)}},
      {"{1: {1: a}, 1: b}", {at_line(1, 13, 1)}},
      {"{f'a': 1, f'a': 2}", {}},
      {"{x: 1, x: 2}", {}},
  };
  for (Case& c : cases) {
    // The comparison is between sorted string lists, and the sort is by text, so "QK102 1:14"
    // comes before "QK102 1:8" and each row can list its findings in any order.
    std::sort(c.findings.begin(), c.findings.end());
    EXPECT_EQ(repeats(c.source), c.findings) << c.source;
  }
}

TEST(LiteralKeys, LiteralKeyShapes) {
  const struct {
    const char* key;
    bool literal;
  } cases[] = {
      {"1", true},      {"-1.5", true},  {"+1j", true},     {"'s'", true},       {"None", true},
      {"(1, ('a', -2))", true},        {"()", true},      {"not 1", false},    {"~1", false},
      {"--1", false},   {"-'a'", false}, {"-True", false},  {"x", false},        {"a.b", false},
      {"[1]", false},   {"f'a'", false}, {"(1, x)", false}, {"(1, *a)", false},
  };
  for (const auto& c : cases) {
    // Each key text is parsed alone as a module, and the expression of its first statement goes to
    // is_literal_key. A number takes at most one sign, and a tuple is literal only when every
    // element is.
    Parser p = Parser::create(std::string(c.key), GrammarTier::Py314);
    auto m = std::move(p).parse_module();
    ASSERT_TRUE(m.has_value()) << c.key;
    EXPECT_EQ(is_literal_key(*m->body[0]->as<ast::ExprStmt>().value), c.literal) << c.key;
  }
}

TEST(LiteralKeys, FloatKeyTextExamples) {
  // Integral floats give the decimal text of their exact value, and both zeros give "0". A
  // non-integral value gives "f" plus the decimal of its bit pattern, and infinities give "inf" or
  // "-inf". So 1e23 matches the integer 99999999999999991611392 and not 10**23.
  EXPECT_EQ(float_key_text(0.0), "0");
  EXPECT_EQ(float_key_text(-0.0), "0");
  EXPECT_EQ(float_key_text(1.0), "1");
  EXPECT_EQ(float_key_text(-3.0), "-3");
  EXPECT_EQ(float_key_text(1e20), "100000000000000000000");
  EXPECT_EQ(float_key_text(1e23), "99999999999999991611392");
  EXPECT_EQ(float_key_text(0.5), "f4602678819172646912");
  EXPECT_EQ(float_key_text(INFINITY), "inf");
  EXPECT_EQ(float_key_text(-INFINITY), "-inf");
}

// Python's int(float) gives the exact integer value of an integral double.
TEST(LiteralKeys, FloatKeyTextAgreesWithPythonInt) {
  std::vector<double> values;
  // Every power of two from the smallest subnormal 2^-1074 to 2^1023 is taken with its negation
  // and both neighbours. This covers the values on either side of 2^52 and 2^53, where doubles
  // stop holding fractional bits.
  for (int e = -1074; e <= 1023; ++e) {
    const double p = std::ldexp(1.0, e);
    for (double x : {p, -p, std::nextafter(p, 0.0), std::nextafter(p, INFINITY)}) values.push_back(x);
  }
  for (double x : {9007199254740991.0, 9007199254740992.0, 9007199254740994.0, 18446744073709551616.0,
                   9223372036854775808.0, 1e23, 1e22, 4.5, -4.5, 0.5, std::numeric_limits<double>::max(),
                   -std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(), 0.0, -0.0})
    values.push_back(x);
  std::mt19937_64 rng(14122026);
  for (int i = 0; i < 20000; ++i) {
    // Random bit patterns are taken as doubles, and the trunc of each adds an integral value. NaN
    // and infinities are skipped because Python's int() raises on them.
    const double x = std::bit_cast<double>(rng());
    if (!std::isfinite(x)) continue;
    values.push_back(x);
    values.push_back(std::trunc(x));
  }
  std::string input;
  // Each value goes to Python as the unsigned decimal of its bit pattern, so the script rebuilds
  // exactly the same double with no decimal rounding on the way.
  for (double x : values) input += std::to_string(std::bit_cast<std::uint64_t>(x)) + "\n";
  const std::string script =
      "import struct, sys\n"
      "for line in open(sys.argv[1]):\n"
      "    bits = int(line)\n"
      "    x = struct.unpack('<d', struct.pack('<Q', bits))[0]\n"
      "    if x == 0: print('0')\n"
      "    elif x == int(x): print(int(x))\n"
      "    else: print('f' + str(bits))\n";
  const auto expected = test::python_output_lines(12, "float_key_text", script, input);
  ASSERT_EQ(expected.size(), values.size());
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Every mismatch is counted, but only the first ten are reported, which keeps the log short
    // when the rule is broken for many values.
    if (float_key_text(values[i]) != expected[i] && ++mismatches <= 10)
      ADD_FAILURE() << "bits " << std::bit_cast<std::uint64_t>(values[i]) << ": ours "
                    << float_key_text(values[i]) << ", Python " << expected[i];
  }
  EXPECT_EQ(mismatches, 0u);
}

// Random displays of literal keys: the number of repeats we report is the
// number of keys minus the length of the dict Python builds from the display.
TEST(LiteralKeys, RepeatsAgreeWithPythonDicts) {
  // The atoms are picked to collide under Python's equality: 1, True, 1.0, "1." and +1; 16, 0x10
  // and 0o20; the four spellings of one half; 1e999 and 2e999, which are both infinite; and
  // strings that are equal after escapes. The two spellings of é stay distinct, because Python
  // compares code points.
  const std::vector<std::string> atoms = {
      "0", "1", "-1", "+1", "-0", "00", "16", "0x10", "0o20", "2", "True", "False", "0.0", "-0.0", "1.0",
      "-1.0", "1.", "0.5", ".5", "0.50", "5e-1", "1e23", "100000000000000000000000", "99999999999999991611392",
      "1e16", "10000000000000000", "9007199254740993", "9007199254740993.0", "9007199254740992", "1e999",
      "-1e999", "2e999", "0j", "-0j", "1j", "1.0j", "-1j", "+1j", "1e999j", "-1e999j", "0.5j", "'a'", "u'a'",
      "'a' ''", "'\\x61'", "'b'", "''", "b'a'", "b''", "rb'a'", "None", "...", "'\\u00e9'", "'e\\u0301'",
  };
  std::mt19937 rng(1214);
  auto atom = [&] { return atoms[rng() % atoms.size()]; };
  auto key = [&]() -> std::string {
    // Cases 0 to 2 wrap atoms in tuples, including a nested empty tuple, and the other three of
    // the six draws give a bare atom.
    switch (rng() % 6) {
      case 0: return "(" + atom() + ", " + atom() + ")";
      case 1: return "(" + atom() + ",)";
      case 2: return "((" + atom() + ", ()), " + atom() + ")";
      default: return atom();
    }
  };
  std::vector<std::string> displays;
  std::string input;
  for (int i = 0; i < 3000; ++i) {
    std::string d = "{";
    // A display holds two to six entries, and the trailing ", " before "}" is valid Python.
    const int n = 2 + static_cast<int>(rng() % 5);
    for (int k = 0; k < n; ++k) d += key() + ": " + std::to_string(k) + ", ";
    d += "}";
    displays.push_back(d);
    input += d + "\n";
  }
  const std::string script =
      "import sys\n"
      "for line in open(sys.argv[1]):\n"
      "    d = line.strip()\n"
      "    print(d.count(': ') - len(eval(d)))\n";
  const auto expected = test::python_output_lines(12, "literal_key_dicts", script, input);
  ASSERT_EQ(expected.size(), displays.size());
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < displays.size(); ++i) {
    // The count includes any front-end error lines that repeats() keeps, so a display that fails
    // to compile also shows up as a mismatch.
    const std::string ours = std::to_string(repeats(displays[i]).size());
    if (ours != expected[i] && ++mismatches <= 10)
      ADD_FAILURE() << displays[i] << ": we report " << ours << " repeats, Python drops " << expected[i];
  }
  EXPECT_EQ(mismatches, 0u);
}

// The work counted in check_duplicate_keys over one display of `n` entries
// made by `entry`.
template <class F>
test::WorkCounts check_work(std::size_t n, F entry) {
  std::string source = "{";
  for (std::size_t i = 0; i < n; ++i) source += entry(i) + ": 0, ";
  source += "}";
  // Only check_duplicate_keys runs inside work_of, so parsing and building the source add nothing
  // to the counted steps. A parse failure records a test failure and yields empty counts.
  Parser p = Parser::create(source, GrammarTier::Py314);
  auto m = std::move(p).parse_module();
  EXPECT_TRUE(m.has_value());
  if (!m) return {};
  const auto keys = m->body[0]->as<ast::ExprStmt>().value->as<ast::Dict>().keys;
  const SourceFile file = SourceFile::index_lines(source);
  std::vector<LintFinding> list;
  CorrectnessFindings findings{file, list};
  return test::work_of([&] { check_duplicate_keys(keys, findings); });
}

// Repeats are found in work linear in the number of keys (comparing each key
// with every earlier one would be quadratic, and so would emptying a large
// hash table at each cut), for distinct keys, for repeats, and for a long run
// of keys followed by many short runs.
TEST(LiteralKeys, LinearInTheNumberOfKeys) {
  const std::size_t n = 100000;
  const auto distinct = [](std::size_t i) { return std::to_string(i); };
  // Only seven distinct tuple keys, from (0, 'k') to (6, 'k'), are repeated over and over.
  const auto repeated = [](std::size_t i) { return "(" + std::to_string(i % 7) + ", 'k')"; };
  const auto cut = [](std::size_t m) {
    // With m = 100000, keys below 87500 are distinct integers, and after that even indices give
    // the name x, which cuts the display into runs of one key. So 6250 cuts come after one run of
    // 87500 keys.
    return [m](std::size_t i) { return i < m / 8 * 7 || i % 2 ? std::to_string(i) : "x"; };
  };
  EXPECT_EQ(test::work_growth_problems(check_work(n / 4, distinct), check_work(n, distinct), {"literal key steps"}), "")
      << "distinct";
  EXPECT_EQ(test::work_growth_problems(check_work(n / 4, repeated), check_work(n, repeated), {"literal key steps"}), "")
      << "repeated";
  // Each cut is built with its own size, so the n/4 and n displays keep the same shape: a 7/8 long
  // run followed by alternating cuts.
  EXPECT_EQ(test::work_growth_problems(check_work(n / 4, cut(n / 4)), check_work(n, cut(n)), {"literal key steps"}), "")
      << "cut";
}

}  // namespace
}  // namespace qm
