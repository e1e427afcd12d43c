// Hand-picked cases of the literal services; the sweeps against the reference
// interpreters live in oracle_test.cpp.
#include <gtest/gtest.h>

#include "data/unicode_names.hpp"
#include "parser/literals/constant_repr.hpp"
#include "parser/literals/literals.hpp"
#include "parser/literals/nfkc.hpp"
#include "parser/literals/unicode.hpp"

namespace qm {
namespace {

// Renders a parse result as dump_constant text, or as "error: " plus the message, so value cases
// and failure cases share one table of expected strings.
std::string repr_of(const std::expected<ConstantValue, std::string>& v) {
  if (!v) return "error: " + v.error();
  std::string out;
  dump_constant(out, *v);
  return out;
}

// Underscores drop out, "00" and a bare "0x" give 0, and floats round to nearest:
// 2.4703282292062328e-324 rounds up to 5e-324 while ...27e-324 rounds down to 0.0. Exponents too
// large for a machine integer still yield 0.0 or inf, and a hexadecimal imaginary is refused as a
// float.
TEST(ParseNumber, Values) {
  const std::pair<const char*, const char*> cases[] = {
      {"1_000_000", "1000000"}, {"0_0", "0"}, {"00", "0"}, {"0XFF", "255"}, {"0o17", "15"},
      {"0b1010", "10"}, {"0xe5", "229"}, {"0x", "0"}, {"1000000000", "1000000000"},
      {"1234567890123456789012345678901234567890", "1234567890123456789012345678901234567890"},
      {"0xffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
       "115792089237316195423570985008687907853269984665640564039457584007913129639935"},
      {"1e5", "100000.0"}, {"1E5", "100000.0"}, {"1.", "1.0"}, {".5", "0.5"}, {"1_0.0_1", "10.01"},
      {"1e400", "inf"}, {"1e-400", "0.0"}, {"2j", "2j"}, {"1.5E+3J", "1500j"}, {"0j", "0j"},
      {"4.9e-324", "5e-324"}, {"2.4703282292062328e-324", "5e-324"},
      {"0x1j", "error: invalid float literal 0x1"}, {"1000e-400", "0.0"}, {"0.001e312", "inf"},
      {"0.0001e305", "1e+301"}, {"1e-99999999999999999999", "0.0"}, {"1e99999999999999999999j", "infj"},
      {"0.0e999999", "0.0"}, {"2.4703282292062327e-324", "0.0"}, {"1.7976931348623159e308", "inf"},
  };
  for (auto [text, want] : cases) EXPECT_EQ(repr_of(parse_number(text)), want) << text;
}

// Integer digits are stored inline up to 22 characters and on the heap from 23.
TEST(ParseNumber, InlineOrHeapDigits) {
  EXPECT_TRUE(parse_number(std::string(22, '9'))->int_digits().is_inline());
  EXPECT_FALSE(parse_number(std::string(23, '9'))->int_digits().is_inline());
}

// Integers are refused once their decimal form would pass 4300 digits, whatever the radix; leading
// zeros don't count, so 5001 zeros collapse to "0".
TEST(ParseNumber, RefusesIntegersOverTheDigitLimitInEveryRadix) {
  const std::string limit_tail =
      " digits; use sys.set_int_max_str_digits() to increase the limit - Consider hexadecimal for huge integer "
      "literals to avoid decimal conversion limits.";
  const std::string head = "Exceeds the limit (4300 digits) for integer string conversion: value has ";
  EXPECT_TRUE(parse_number(std::string(4300, '7')).has_value());
  EXPECT_EQ(parse_number(std::string(4301, '7')).error(), head + "4301" + limit_tail);
  EXPECT_EQ(parse_number("0" + std::string(5000, '0')).value().int_digits(), "0");
  // 2**14284 has 4300 decimal digits, 2**14287 has 4301.
  std::string below = "0b1" + std::string(14284, '0');
  std::string above = "0b1" + std::string(14287, '0');
  // The digits stored for a binary literal are decimal, exactly 4300 of them here.
  EXPECT_EQ(parse_number(below)->int_digits().size(), 4300u);
  EXPECT_EQ(parse_number(above).error(), head + "4301" + limit_tail);
  // A huge hexadecimal literal is refused without being converted.
  EXPECT_EQ(parse_number("0x1" + std::string(1'000'000, '0')).error(), head + "1204120" + limit_tail);
}

// Decodes a literal body (the text between the quotes) and renders it with python_str_repr, so the
// expected values are written as Python reprs; the tier defaults to Py312.
std::string decoded(std::string_view body, bool raw = false, GrammarTier tier = GrammarTier::Py312) {
  auto r = decode_string_escapes(body, raw, tier);
  if (!r) return "error: " + r.error();
  std::string out;
  python_str_repr(out, *r);
  return out;
}

// A backslash-newline vanishes, octal takes at most three digits, and unknown escapes such as \8,
// \q and \X keep their backslash (doubled in the repr). Lone surrogates survive, \N{} accepts
// aliases plus the CJK and Hangul names, and CR and CRLF each become LF; errors give the byte span
// of the bad escape.
TEST(StringEscapes, Decoding) {
  const std::pair<const char*, const char*> cases[] = {
      {"a\\\nb", "'ab'"}, {"\\101", "'A'"}, {"\\0", "'\\x00'"}, {"\\777", "'\xC7\xBF'"}, {"\\8", "'\\\\8'"},
      {"\\q", "'\\\\q'"}, {"\\\xC3\xA9", "'\\\\\xC3\xA9'"}, {"\\x41", "'A'"}, {"\\XFF", "'\\\\XFF'"},
      {"\\ud800", "'\\ud800'"}, {"\\U0010FFFF", "'\\U0010ffff'"}, {"\\N{latin small letter a}", "'a'"},
      {"\\N{NBSP}", "'\\xa0'"}, {"\\N{CJK UNIFIED IDEOGRAPH-4E00}", "'\xE4\xB8\x80'"},
      {"\\N{HANGUL SYLLABLE GA}", "'\xEA\xB0\x80'"}, {"\\N{HANGUL SYLLABLE A}", "'\xEC\x95\x84'"},
      {"a\r\nb\rc", "'a\\nb\\nc'"}, {"x\\", "'x\\\\'"},
      {"\\U00110000", "error: (unicode error) 'unicodeescape' codec can't decode bytes in position 0-9: illegal "
                      "Unicode character"},
      {"\\x4", "error: (unicode error) 'unicodeescape' codec can't decode bytes in position 0-2: truncated \\xXX "
               "escape"},
      {"\xC3\xA9\\x", "error: (unicode error) 'unicodeescape' codec can't decode bytes in position 10-11: "
                      "truncated \\xXX escape"},
      {"\\N{foo}", "error: (unicode error) 'unicodeescape' codec can't decode bytes in position 0-6: unknown "
                   "Unicode character name"},
      {"\\N{}", "error: (unicode error) 'unicodeescape' codec can't decode bytes in position 0-2: malformed \\N "
                "character escape"},
      {"\\N", "error: (unicode error) 'unicodeescape' codec can't decode bytes in position 0-1: malformed \\N "
              "character escape"},
      {"\\N{CJK UNIFIED IDEOGRAPH-4E0}", "error: (unicode error) 'unicodeescape' codec can't decode bytes in "
                                         "position 0-28: unknown Unicode character name"},
      {"\\N{HANGUL SYLLABLE GAX}", "error: (unicode error) 'unicodeescape' codec can't decode bytes in position "
                                   "0-22: unknown Unicode character name"},
  };
  for (auto [body, want] : cases) EXPECT_EQ(decoded(body), want) << body;
  // In raw mode the escapes stay as written, but the CRLF still becomes LF.
  EXPECT_EQ(decoded("\\x41\r\n", true), "'\\\\x41\\n'");
}

// Lookup answers only for names known at the given tier: names added at Py313 or Py314 are absent
// below it, while an alias such as LF resolves at the base tier.
TEST(StringEscapes, NamesByTier) {
  EXPECT_EQ(lookup_unicode_name("CJK UNIFIED IDEOGRAPH-2EBF0", GrammarTier::Py312), std::nullopt);
  EXPECT_EQ(lookup_unicode_name("CJK UNIFIED IDEOGRAPH-2EBF0", GrammarTier::Py313), U'\U0002EBF0');
  EXPECT_EQ(lookup_unicode_name("IDEOGRAPHIC DESCRIPTION CHARACTER SUBTRACTION", GrammarTier::Py312), std::nullopt);
  EXPECT_EQ(lookup_unicode_name("IDEOGRAPHIC DESCRIPTION CHARACTER SUBTRACTION", GrammarTier::Py313), U'\u31EF');
  EXPECT_EQ(lookup_unicode_name("CUNEIFORM SIGN KALAM", GrammarTier::Py313), std::nullopt);
  EXPECT_EQ(lookup_unicode_name("CUNEIFORM SIGN KALAM", GrammarTier::Py314), U'\U00012327');
  EXPECT_EQ(lookup_unicode_name("LF", GrammarTier::Py312), U'\n');
}

// The tables are searched in place: every line of each, the first and last
// included, names its code point from that table's tier on, and names just
// before, between and after the lines name nothing.
TEST(StringEscapes, EveryTableNameIsFoundInPlace) {
  // Each table holds "NAME;HEX" lines ended by CRLF and is paired with the first tier that knows
  // its names.
  const std::pair<std::string_view, GrammarTier> tables[] = {{UNICODE_NAMES_BASE, GrammarTier::Py312},
                                                            {UNICODE_NAMES_313, GrammarTier::Py313},
                                                            {UNICODE_NAMES_314, GrammarTier::Py314}};
  std::size_t names = 0;
  for (auto [table, tier] : tables) {
    for (std::size_t pos = 0; pos < table.size();) {
      const std::size_t eol = table.find("\r\n", pos);
      // Every line must end in CRLF, the last one included.
      ASSERT_NE(eol, std::string_view::npos);
      const std::string_view line = table.substr(pos, eol - pos);
      const std::size_t semi = line.find(';');
      const std::string name(line.substr(0, semi));
      const auto value = static_cast<char32_t>(std::stoul(std::string(line.substr(semi + 1)), nullptr, 16));
      ASSERT_EQ(lookup_unicode_name(name, tier), value) << name;
      // Lookup is exact: the same name with a trailing space finds nothing.
      ASSERT_EQ(lookup_unicode_name(name + " ", tier), std::nullopt) << name;
      ++names;
      pos = eol + 2;
    }
  }
  // Guards against a walk that ended early or tables that came out empty.
  EXPECT_GT(names, 40000u);
  // Texts that would sort before, between or after table entries, the empty string included, must
  // all miss.
  for (std::string_view absent : {"", " ", "A", "AAAAA", "ZZZZZZ", "LATIN SMALL LETTER", "~"}) {
    EXPECT_EQ(lookup_unicode_name(absent, GrammarTier::Py314), std::nullopt) << absent;
  }
}

// With no CR, the input comes back borrowed and str() points at the same bytes; otherwise a new
// string is built in which "\r\n" and a lone "\r" each give one "\n".
TEST(StringEscapes, NewlinesAreNormalisedWithoutCopyingWhenThereIsNoCr) {
  std::string_view plain = "a\nb";
  EXPECT_TRUE(normalize_literal_newlines(plain).is_borrowed());
  EXPECT_EQ(normalize_literal_newlines(plain).str().data(), plain.data());
  EXPECT_EQ(normalize_literal_newlines("a\r\r\nb\r").str(), "a\n\nb\n");
}

// Encodes the code points as UTF-8, normalises them and decodes the result, so cases can be
// written as code-point strings.
std::u32string nfkc(std::u32string_view in) {
  std::string utf8;
  for (char32_t c : in) append_utf8(utf8, c);
  return utf8_to_code_points(normalize_identifier(utf8).str());
}

// Compatibility characters map to their forms, Hangul jamo compose algorithmically, and a leading
// combining mark stays unattached. Marks of class 220 and 230 are reordered before composing, so a
// with 0301 and 0316 composes the same in either order.
TEST(Nfkc, Cases) {
  const std::pair<std::u32string_view, std::u32string_view> cases[] = {
      {U"e\u0301", U"\u00E9"},           {U"\uFB01", U"fi"},
      {U"\u00B5", U"\u03BC"},            {U"\u2126", U"\u03A9"},
      {U"\u1100\u1161", U"\uAC00"},      {U"\uAC00\u11A8", U"\uAC01"},
      {U"\uAC01", U"\uAC01"},            {U"\u0301e\u0301", U"\u0301\u00E9"},
      {U"a\u0316\u0301", U"\u00E1\u0316"}, {U"\U000105D2\u0307", U"\U000105D2\u0307"},
      {U"a\u0301\u0316", U"\u00E1\u0316"},
  };
  for (auto [in, want] : cases) EXPECT_EQ(nfkc(in), want);
  std::string_view ascii = "abc", e_acute = "\xC3\xA9";
  // ASCII input is returned borrowed with the very same data pointer, text already in normal form
  // stays borrowed, and decomposed e plus a combining acute is rebuilt.
  EXPECT_EQ(normalize_identifier(ascii).str().data(), ascii.data());
  EXPECT_TRUE(normalize_identifier(e_acute).is_borrowed());
  EXPECT_FALSE(normalize_identifier("e\xCC\x81").is_borrowed());
}

TEST(Nfkc, ReorderIsStableByClass) {
  std::u32string run = U"\u0301\u0316\u0300\u0317";  // 230 220 230 220
  // Sorting is by combining class and keeps input order within a class: 230 220 230 220 becomes
  // 220 220 230 230, with 0316 before 0317 and 0301 before 0300.
  reorder_combining_marks(run);
  EXPECT_EQ(run, U"\u0316\u0317\u0301\u0300");
  std::u32string long_run;
  // An alternating run of 30 marks must end as 15 of class 220 followed by 15 of class 230, in the
  // same order within each class.
  for (int k = 0; k < 30; ++k) long_run += k % 2 ? U'\u0316' : U'\u0300';
  std::u32string expected = std::u32string(15, U'\u0316') + std::u32string(15, U'\u0300');
  reorder_combining_marks(long_run);
  EXPECT_EQ(long_run, expected);
  EXPECT_EQ(combining_class(U'\u0301'), 230);
  EXPECT_EQ(combining_class(U'a'), 0);
}

TEST(ConstantRepr, StrBytesAndFloats) {
  std::string s;
  const char32_t sample[] = {0x0, 0x7, 0x7F, 0xA0, 0xAD, 0xE9, 0x200B, 0xD800, 0x1F600, 0xE0001};
  python_str_repr(s, std::u32string_view(sample, std::size(sample)));
  EXPECT_EQ(s, "'\\x00\\x07\\x7f\\xa0\\xad\xC3\xA9\\u200b\\ud800\xF0\x9F\x98\x80\\U000e0001'");
  // Single quotes are used unless the text has ' and no ", which gives double quotes; with both,
  // single quotes are kept and the ' is escaped.
  const std::pair<std::u32string_view, const char*> quotes[] = {
      {U"abc", "'abc'"}, {U"a'b", "\"a'b\""}, {U"a'\"b", "'a\\'\"b'"}, {U"a\"b", "'a\"b'"}};
  for (auto [in, want] : quotes) {
    std::string out;
    python_str_repr(out, in);
    EXPECT_EQ(out, want);
  }
  std::string b;
  // Bytes follow the same quote rule and escape bytes outside printable ASCII as \xNN.
  python_bytes_repr(b, std::string_view("\x00\x27\x41\xFF", 4));
  EXPECT_EQ(b, "b\"\\x00'A\\xff\"");
  b.clear();
  python_bytes_repr(b, std::string_view("\x00\x27\x41\xFF\x22", 5));
  EXPECT_EQ(b, "b'\\x00\\'A\\xff\"'");
  // With true, the repr keeps its ".0" and uses the e+NN and e-NN exponents, unlike
  // float_debug_text: 1e16 gives "1e+16" and 0.00001 gives "1e-05".
  const std::pair<double, const char*> floats[] = {
      {0.0, "0.0"}, {-0.0, "-0.0"}, {1.0, "1.0"}, {0.1, "0.1"}, {1e16, "1e+16"}, {1e15, "1000000000000000.0"},
      {123456789012345678.0, "1.2345678901234568e+17"}, {0.0001, "0.0001"}, {0.00001, "1e-05"},
      {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e+308"}, {HUGE_VAL, "inf"},
      {-HUGE_VAL, "-inf"}, {NAN, "nan"}};
  for (auto [x, want] : floats) EXPECT_EQ(python_float_repr(x, true), want) << want;
  // With false, as for an imaginary part, integral values drop ".0", so 2.0 gives "2".
  const std::pair<double, const char*> imag[] = {
      {2.0, "2"}, {0.0, "0"}, {1.5, "1.5"}, {1e16, "1e+16"}, {HUGE_VAL, "inf"}};
  for (auto [x, want] : imag) EXPECT_EQ(python_float_repr(x, false), want) << want;
  std::string d;
  // A complex constant prints its imaginary text followed by j.
  dump_constant(d, ConstantValue::make_complex(HUGE_VAL));
  EXPECT_EQ(d, "infj");
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Arbitrary bytes, valid UTF-8 or not, never crash or throw.
TEST(LiteralServices, ArbitraryInputIsSafe) {
  // A 64-bit linear congruential generator with a fixed seed; keeping the high bits of the state
  // replays the same 20000 inputs each run.
  std::uint64_t state = 99;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(state >> 33);
  };
  // Pieces of escapes, number syntax, incomplete UTF-8 sequences, line endings, quotes and the
  // algorithmic name prefixes, with a random byte in place of a piece one time in four.
  const char* pieces[] = {"\\", "N{", "}", "x", "u", "U", "0", "9", "e", "j", ".", "_", "\xC3", "\xA9", "\xF0",
                          "\x9F", "\r", "\n", "'", "\"", "0x", "f", "+", "-", "CJK UNIFIED IDEOGRAPH-", "HANGUL SYLLABLE "};
  for (int k = 0; k < 20000; ++k) {
    std::string text;
    for (unsigned n = next() % 12; n > 0; --n) {
      if (next() % 4 == 0)
        text += static_cast<char>(next() % 256);
      else
        text += pieces[next() % std::size(pieces)];
    }
    // Results are discarded; the normaliser's output feeds utf8_to_code_points and
    // python_str_repr, and the raw text goes to SmallStr's fmt_debug.
    for (auto tier : {GrammarTier::Py312, GrammarTier::Py314}) (void)decode_string_escapes(text, false, tier);
    (void)parse_number(text);
    auto n = normalize_identifier(text);
    std::string out;
    python_str_repr(out, utf8_to_code_points(n.str()));
    SmallStr(text).fmt_debug(out);
  }
}

}  // namespace
}  // namespace qm
