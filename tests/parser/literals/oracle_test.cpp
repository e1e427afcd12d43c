// Differential sweeps of the literal services against the reference
// interpreters: oracle.py runs under the interpreter of a tier and writes what
// it says about generated inputs; every case must come out the same here.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/unicode_names.hpp"
#include "parser/literals/constant_repr.hpp"
#include "parser/literals/literals.hpp"
#include "parser/literals/nfkc.hpp"
#include "parser/literals/unicode.hpp"

namespace qm {
namespace {

constexpr int MAX_REPORTED = 20;  // failures printed per sweep; the count covers all

// The process id in the name keeps concurrent runs from sharing files under the build directory.
std::string temp_path(const std::string& what) {
  return std::string(QM_BINARY_DIR) + "/oracle-" + what + "-" + std::to_string(::getpid()) + ".txt";
}

// Runs oracle.py MODE under the interpreter of the minor version; the lines it wrote.
std::vector<std::string> run_oracle(int minor, const std::string& mode, const std::string& extra = "") {
  const std::string out = temp_path(mode + std::to_string(minor));
  const std::string cmd = std::string(QM_PYREF) + " --minor " + std::to_string(minor) + " " + QM_SOURCE_DIR +
                          "/tests/parser/literals/oracle.py " + mode + " " + out + " " + extra;
  const int status = std::system(cmd.c_str());
  std::vector<std::string> lines;
  // A nonzero status fails the test and returns no lines, so the caller's Tallies then fail for
  // having no cases.
  if (status != 0) {
    ADD_FAILURE() << "oracle failed: " << cmd;
    return lines;
  }
  std::ifstream in(out, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
  // The output file is deleted once read; an empty one still fails through the EXPECT.
  std::remove(out.c_str());
  EXPECT_FALSE(lines.empty()) << cmd;
  return lines;
}

// Splits at every tab and keeps empty fields: "a\t\tb" gives three fields, and a line without a
// tab gives one.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// Reads whitespace-separated hex code points such as "41 1F600"; empty text gives an empty string.
std::u32string from_hexes(const std::string& text) {
  std::u32string out;
  std::istringstream in(text);
  for (std::string h; in >> h;) out += static_cast<char32_t>(std::stoul(h, nullptr, 16));
  return out;
}

std::string to_utf8(std::u32string_view cps) {
  std::string out;
  for (char32_t c : cps) append_utf8(out, c);
  return out;
}

// Writes uppercase hex joined by single spaces; the comparisons against the oracle's lines depend
// on this exact form.
std::string hexes(std::u32string_view cps) {
  std::string out;
  for (char32_t c : cps) out += (out.empty() ? "" : " ") + fmt::format("{:X}", static_cast<std::uint32_t>(c));
  return out;
}

// Counts and reports mismatches of one sweep.
struct Tally {
  std::string sweep;
  std::size_t cases = 0, failures = 0;
  // Each call counts a case, but only the first MAX_REPORTED failures produce a message.
  void check(bool ok, const std::string& what) {
    ++cases;
    if (ok) return;
    if (++failures <= MAX_REPORTED) ADD_FAILURE() << sweep << ": " << what;
  }
  // Runs when the Tally leaves scope at the end of its test: it fails if any case differed or none
  // ran, then prints the counts.
  ~Tally() {
    EXPECT_EQ(failures, 0u) << sweep << ": " << failures << " of " << cases << " cases differ";
    EXPECT_GT(cases, 0u) << sweep;
    std::printf("%s: %zu cases, %zu differ\n", sweep.c_str(), cases, failures);
  }
};

// Code points go through UTF-8, the form in which identifiers reach the normaliser.
std::u32string nfkc_of(std::u32string_view cps) {
  return utf8_to_code_points(normalize_identifier(to_utf8(cps)).str());
}

TEST(Oracle, NfkcMatchesPython312) {
  // "C" lines give a code point and its changed NFKC, "T" lines a conformance case, and other
  // lines a random run; each non-C line is checked when it is read.
  auto lines = run_oracle(12, "nfkc", "/usr/share/unicode/NormalizationTest.txt.bz2");
  Tally single{"NFKC of every code point"}, conformance{"NormalizationTest NFKC"}, runs{"NFKC of random runs"};
  // Indexed by code point over the full range of 0x110000 entries.
  std::vector<std::u32string> changed(0x110000);
  std::vector<bool> listed(0x110000);
  for (const auto& line : lines) {
    auto f = split_tabs(line);
    if (f[0] == "C") {
      auto cp = std::stoul(f[1], nullptr, 16);
      listed[cp] = true;
      changed[cp] = from_hexes(f[2]);
    } else {
      Tally& t = f[0] == "T" ? conformance : runs;
      std::u32string got = nfkc_of(from_hexes(f[1])), want = from_hexes(f[2]);
      t.check(got == want, f[1] + " gives " + hexes(got) + ", wants " + f[2]);
    }
  }
  // Every code point but the surrogates is normalised alone; any the oracle did not list must come
  // back unchanged.
  for (char32_t cp = 0; cp < 0x110000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::u32string in(1, cp);
    std::u32string want = listed[cp] ? changed[cp] : in;
    std::u32string got = nfkc_of(in);
    single.check(got == want, hexes(in) + " gives " + hexes(got) + ", wants " + hexes(want));
  }
}

// "F" lines give a double's bits in hex, its float repr and its imaginary repr; other lines give a
// string's code points and its repr.
TEST(Oracle, StrAndFloatReprMatchPython312) {
  auto lines = run_oracle(12, "repr");
  Tally strs{"str repr"}, floats{"float repr"}, imags{"imaginary repr"};
  for (const auto& line : lines) {
    auto f = split_tabs(line);
    if (f[0] == "F") {
      std::uint64_t bits = std::stoull(f[1], nullptr, 16);
      double x;
      std::memcpy(&x, &bits, sizeof x);
      std::string got = python_float_repr(x, true);
      floats.check(got == f[2], f[1] + " gives " + got + ", wants " + f[2]);
      std::string imag;
      dump_constant(imag, ConstantValue::make_complex(x));
      imags.check(imag == f[3], f[1] + " gives " + imag + ", wants " + f[3]);
    } else {
      std::string got;
      python_str_repr(got, from_hexes(f[0]));
      // Only the heads of inputs and outputs go into failure messages, keeping them short.
      strs.check(got == f[1], f[0].substr(0, 60) + " gives " + got.substr(0, 200) + ", wants " + f[1].substr(0, 200));
    }
  }
}

// Names to ask the interpreter about: every line of our tables, and near misses.
std::string write_name_queries() {
  std::vector<std::string> names;
  for (std::string_view table : {UNICODE_NAMES_BASE, UNICODE_NAMES_313, UNICODE_NAMES_314}) {
    for (std::size_t pos = 0; pos < table.size();) {
      // Relies on every line ending in CRLF, as EveryTableNameIsFoundInPlace checks.
      std::size_t eol = table.find("\r\n", pos);
      std::string_view line = table.substr(pos, eol - pos);
      names.emplace_back(line.substr(0, line.find(';')));
      pos = eol + 2;
    }
  }
  std::vector<std::string> extra;
  for (std::size_t k = 0; k < names.size(); k += 7) {
    const std::string& n = names[k];
    std::string lower = n;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    extra.push_back(lower);
    extra.push_back(n + "X");
    extra.push_back(n.substr(0, n.size() - 1));
    extra.push_back(n + " ");
    std::string underscored = n;
    for (char& c : underscored) c = c == ' ' ? '_' : c;
    extra.push_back(underscored);
  }
  // Steps of 97 sample code points inside and outside the ideograph ranges; the 03X form keeps
  // only the low 12 bits.
  for (std::uint32_t cp = 0x3300; cp < 0x32500; cp += 97) {
    extra.push_back(fmt::format("CJK UNIFIED IDEOGRAPH-{:X}", cp));
    extra.push_back(fmt::format("CJK UNIFIED IDEOGRAPH-{:x}", cp));
    extra.push_back(fmt::format("CJK UNIFIED IDEOGRAPH-{:06X}", cp));
    extra.push_back(fmt::format("CJK UNIFIED IDEOGRAPH-{:03X}", cp & 0xFFF));
  }
  for (std::uint32_t cp : {0x2EBF0u, 0x2EE5Du, 0x2EE5Eu, 0x2EBEFu, 0x3134Bu, 0x323AFu, 0x323B0u, 0x9FFFu, 0xA000u}) {
    extra.push_back(fmt::format("CJK UNIFIED IDEOGRAPH-{:X}", cp));
  }
  // Hangul: every syllable name is in the interpreter's own list; here junk
  // glued from jamo names, which the greedy split must judge as it does.
  const char* jamo[] = {"G", "GG", "N", "D", "R", "M", "B", "S", "SS", "J", "C", "K", "T", "P", "H", "A", "AE",
                        "YA", "EO", "E", "YEO", "O", "WA", "WAE", "OE", "YO", "U", "WEO", "WE", "WI", "YU", "EU",
                        "YI", "I", "NG", "NJ", "LG", "LM", "BS", "X", ""};
  std::uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>(state >> 33);
  };
  for (int k = 0; k < 30000; ++k) {
    std::string n = "HANGUL SYLLABLE ";
    // One to four pieces per name, and the empty piece gives shorter names too.
    for (std::size_t parts = 1 + next() % 4; parts > 0; --parts) n += jamo[next() % std::size(jamo)];
    extra.push_back(n);
  }
  for (const char* n : {"HANGUL SYLLABLE", "HANGUL SYLLABLE ", "CJK UNIFIED IDEOGRAPH-", "CJK UNIFIED IDEOGRAPH",
                        "LATIN SMALL LETTER A WITH MACRON AND GRAVE", "KEYCAP NUMBER SIGN", "TANGUT IDEOGRAPH-17000",
                        "LINE FEED", "line feed", "NULL", "BYTE ORDER MARK", "BOM"}) {
    extra.push_back(n);
  }
  names.insert(names.end(), extra.begin(), extra.end());
  const std::string path = temp_path("name-queries");
  std::ofstream out(path, std::ios::binary);
  for (const auto& n : names) out << n << '\n';
  return path;
}

void check_names(int minor, GrammarTier tier) {
  const std::string queries = write_name_queries();
  // At minor 12 the NameAliases file is also passed; the query file is removed once the oracle has
  // run.
  auto lines = run_oracle(minor, "names", queries + (minor == 12 ? " /usr/share/unicode/NameAliases.txt" : ""));
  std::remove(queries.c_str());
  Tally own{fmt::format("3.{} names", minor)}, asked{fmt::format("3.{} name queries", minor)};
  for (const auto& line : lines) {
    auto f = split_tabs(line);
    const std::string& name = f[1];
    const std::string body = "\\N{" + name + "}";
    auto got = decode_string_escapes(body, false, tier);
    // A decode that fails or yields other than exactly one character is written as "-".
    std::string got_text = got && got->size() == 1 ? fmt::format("{:X}", static_cast<std::uint32_t>((*got)[0])) : "-";
    // "N" lines are names the oracle supplies with their code point, and both the direct lookup
    // and the \N{} decode must give it; other lines answer our queries, where only the decode is
    // compared.
    if (f[0] == "N") {
      auto direct = lookup_unicode_name(name, tier);
      own.check(direct && fmt::format("{:X}", static_cast<std::uint32_t>(*direct)) == f[2] && got_text == f[2],
                name + " wants " + f[2]);
    } else {
      asked.check(got_text == f[2], name + " gives " + got_text + ", wants " + f[2]);
    }
  }
}

TEST(Oracle, NamesMatchPython312) { check_names(12, GrammarTier::Py312); }
TEST(Oracle, NamesMatchPython313) { check_names(13, GrammarTier::Py313); }
TEST(Oracle, NamesMatchPython314) { check_names(14, GrammarTier::Py314); }

void check_literals(int minor, GrammarTier tier) {
  auto lines = run_oracle(minor, "literals");
  Tally numbers{fmt::format("3.{} number literals", minor)}, strings{fmt::format("3.{} string literals", minor)};
  const std::string limit_head = "Exceeds the limit (4300 digits) for integer string conversion: value has ";
  for (const auto& line : lines) {
    auto f = split_tabs(line);
    if (f[0] == "I") {
      const std::string& text = f[1];
      const std::string& want = f[2];
      if (want[0] == '?') continue;  // the interpreter gave up (memory or recursion)
      auto got = parse_number(text);
      std::string got_text;
      if (got) {
        // "=" marks a value and "!" an error message, the same prefixes the oracle's answers use.
        got_text = "=";
        dump_constant(got_text, *got);
      } else {
        got_text = "!" + got.error();
      }
      std::string expected = want;
      // An integer whose decimal form exceeds the limit is refused in every
      // radix, although the interpreter accepts those not written in decimal.
      if (want.starts_with("=#"))
        expected = "!" + limit_head + want.substr(2) + " digits; use sys.set_int_max_str_digits() to increase the "
                   "limit - Consider hexadecimal for huge integer literals to avoid decimal conversion limits.";
      numbers.check(got_text == expected, text.substr(0, 80) + " gives " + got_text.substr(0, 200) + ", wants " +
                                              expected.substr(0, 200));
    } else if (f[0] == "S") {
      const bool raw = f[1] == "r";
      const std::string body = to_utf8(from_hexes(f[2]));
      const std::string& want = f[3];
      // A body the interpreter refused for any reason but a unicode error counts as a failed case
      // rather than being compared.
      if (want[0] == '?' || (want[0] == '!' && !want.starts_with("!(unicode error)"))) {
        strings.check(false, "the interpreter refused body " + f[2] + ": " + want);
        continue;
      }
      auto got = decode_string_escapes(body, raw, tier);
      std::string got_text = got ? "=" + hexes(*got) : "!" + got.error();
      // want is "=" plus hex code points, or "!" plus the error text.
      strings.check(got_text == want, f[1] + "body " + f[2] + " gives " + got_text + ", wants " + want);
    }
  }
}

TEST(Oracle, LiteralsMatchPython312) { check_literals(12, GrammarTier::Py312); }
TEST(Oracle, LiteralsMatchPython313) { check_literals(13, GrammarTier::Py313); }
TEST(Oracle, LiteralsMatchPython314) { check_literals(14, GrammarTier::Py314); }

}  // namespace
}  // namespace qm
