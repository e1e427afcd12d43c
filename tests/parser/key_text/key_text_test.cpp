// The key text of dictionary keys: the texts of constant keys, the removal of
// positions from the other keys, and the float form against Python's repr.

#include "parser/ast/key_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "parser/grammar/parser.hpp"
#include "../../python_runs.hpp"

namespace qm {
namespace {

// The key texts of the first statement's dictionary display, one per key ("**"
// entries give "**").
std::vector<std::string> key_texts(const std::string& source) {
  // Every source is parsed at the Py314 tier, including the t-string case below, and must be a
  // single expression statement holding a dict display.
  Parser p = Parser::create(source, GrammarTier::Py314);
  auto m = p.parse_module();
  EXPECT_TRUE(m.has_value()) << source;
  // On a parse failure the EXPECT above has already recorded the error; the empty vector makes
  // one_key's at(0) throw, which gtest reports as a failure instead of reading a missing module.
  if (!m) return {};
  // Reaches through the first statement to the dict without checking node kinds, so every source
  // passed here must start with a dict display expression.
  const auto& dict = m->body[0]->as<ast::ExprStmt>().value->as<ast::Dict>();
  std::vector<std::string> out;
  // A "**d" entry has a null key in the Dict node; mapping it to "**" keeps one text per entry, so
  // "{x: 0, **d, x: 0}" gives three texts.
  for (const Expr* k : dict.keys) out.push_back(k == nullptr ? "**" : dictionary_key_text(*k));
  return out;
}

// Wraps a single key as a one-entry display: one_key("1") parses "{1: 0}" and returns that key's
// text.
std::string one_key(const std::string& key) { return key_texts("{" + key + ": 0}").at(0); }

// Constant keys get a compact text built from the value alone: ints in decimal whatever the radix
// (0x10 gives "16"), strings as code-point lists so 'a', u'a' and the concatenated 'a' "b" compare
// by value, bytes as byte values, floats in float_debug_text form (1e999 overflows to inf), and
// complex numbers by their imaginary part.
TEST(KeyText, ConstantKeys) {
  struct Case {
    const char* key;
    const char* text;
  } cases[] = {
      {"1", "CInt(\"1\")"},
      {"0x10", "CInt(\"16\")"},
      {"'a'", "CStr([97])"},
      {"u'a'", "CStr([97])"},
      {"'a' \"b\"", "CStr([97, 98])"},
      {"'\\u00e9\\U0001F600'", "CStr([233, 128512])"},
      {"b'a\\xff'", "CBytes([97, 255])"},
      {"b''", "CBytes([])"},
      {"1.0", "CFloat(1.0)"},
      {"1e16", "CFloat(1e16)"},
      {"0.5", "CFloat(0.5)"},
      {"1.5e-5", "CFloat(1.5e-5)"},
      {"0.0001", "CFloat(0.0001)"},
      {"1e999", "CFloat(inf)"},
      {"1j", "CComplex(1.0)"},
      {"0j", "CComplex(0.0)"},
      {"None", "CNone"},
      {"True", "CTrue"},
      {"False", "CFalse"},
      {"...", "CEllipsis"},
  };
  for (const Case& c : cases) EXPECT_EQ(one_key(c.key), c.text) << c.key;
}

// debug_expr writes a Loc after each node; dictionary_key_text gives the same text with every Loc
// removed, leaving ",  }" where the location field stood, including inside the Keyword record.
// Keys that differ only in position therefore compare equal.
TEST(KeyText, DebugTextOfAnExpressionCarriesItsPositions) {
  Parser p = Parser::create("{(x, f(k=1)): 0}", GrammarTier::Py314);
  auto m = p.parse_module();
  ASSERT_TRUE(m.has_value());
  const Expr& key = *m->body[0]->as<ast::ExprStmt>().value->as<ast::Dict>().keys[0];
  std::string text;
  debug_expr(text, key);
  EXPECT_EQ(text,
            "Expr { kind: Tuple { elts: [Expr { kind: Name { id: \"x\", ctx: Load }, loc: Loc { line: 1, col: 2, "
            "end_line: 1, end_col: 3 } }, Expr { kind: Call { func: Expr { kind: Name { id: \"f\", ctx: Load }, "
            "loc: Loc { line: 1, col: 5, end_line: 1, end_col: 6 } }, args: [], keywords: [Keyword { arg: "
            "Some(\"k\"), value: Expr { kind: Constant { value: Int(\"1\"), kind: None }, loc: Loc { line: 1, "
            "col: 9, end_line: 1, end_col: 10 } }, loc: Loc { line: 1, col: 7, end_line: 1, end_col: 10 } }] }, "
            "loc: Loc { line: 1, col: 5, end_line: 1, end_col: 11 } }], ctx: Load }, loc: Loc { line: 1, col: 1, "
            "end_line: 1, end_col: 12 } }");
  EXPECT_EQ(dictionary_key_text(key),
            "Expr { kind: Tuple { elts: [Expr { kind: Name { id: \"x\", ctx: Load },  }, Expr { kind: Call { "
            "func: Expr { kind: Name { id: \"f\", ctx: Load },  }, args: [], keywords: [Keyword { arg: "
            "Some(\"k\"), value: Expr { kind: Constant { value: Int(\"1\"), kind: None },  },  }] },  }], ctx: "
            "Load },  }");
}

// Nested records that carry their own positions, such as Arg, also lose them; annotation,
// type_comment and defaults are kept.
TEST(KeyText, RecordsOfParametersAndComprehensions) {
  EXPECT_EQ(one_key("(lambda a, *b, c=None, **d: 0)"),
            "Expr { kind: Lambda { args: Arguments { posonlyargs: [], args: [Arg { arg: \"a\", annotation: None, "
            "type_comment: None,  }], vararg: Some(Arg { arg: \"b\", annotation: None, type_comment: None,  }), "
            "kwonlyargs: [Arg { arg: \"c\", annotation: None, type_comment: None,  }], kw_defaults: [Some(Expr { "
            "kind: Constant { value: None, kind: None },  })], kwarg: Some(Arg { arg: \"d\", annotation: None, "
            "type_comment: None,  }), defaults: [] }, body: Expr { kind: Constant { value: Int(\"0\"), kind: None "
            "},  } },  }");
  EXPECT_EQ(one_key("(y async for y in z if y)"),
            "Expr { kind: GeneratorExp { elt: Expr { kind: Name { id: \"y\", ctx: Load },  }, generators: "
            "[Comprehension { target: Expr { kind: Name { id: \"y\", ctx: Store },  }, iter: Expr { kind: Name { "
            "id: \"z\", ctx: Load },  }, ifs: [Expr { kind: Name { id: \"y\", ctx: Load },  }], is_async: 1 }] "
            "},  }");
  // conversion holds 114 for "!r" and -1 where there is none, and the format spec is itself a
  // JoinedStr holding a constant and a nested FormattedValue.
  EXPECT_EQ(one_key("f'{x!r:>{w}}'"),
            "Expr { kind: JoinedStr { values: [Expr { kind: FormattedValue { value: Expr { kind: Name { id: "
            "\"x\", ctx: Load },  }, conversion: 114, format_spec: Some(Expr { kind: JoinedStr { values: [Expr { "
            "kind: Constant { value: Str([62]), kind: None },  }, Expr { kind: FormattedValue { value: Expr { "
            "kind: Name { id: \"w\", ctx: Load },  }, conversion: -1, format_spec: None },  }] },  }) },  }] },  }");
  // Interpolation keeps str_, the interpolated expression's text (here of x), as a code-point
  // list.
  EXPECT_EQ(one_key("t'{x}'"),
            "Expr { kind: TemplateStr { values: [Expr { kind: Interpolation { value: Expr { kind: Name { id: "
            "\"x\", ctx: Load },  }, str_: Str([120]), conversion: -1, format_spec: None },  }] },  }");
  // Absent slice bounds print as None, present ones as Some(...).
  EXPECT_EQ(one_key("a[1:]"),
            "Expr { kind: Subscript { value: Expr { kind: Name { id: \"a\", ctx: Load },  }, slice: Expr { kind: "
            "Slice { lower: Some(Expr { kind: Constant { value: Int(\"1\"), kind: None },  }), upper: None, step: "
            "None },  }, ctx: Load },  }");
}

TEST(KeyText, IdentifiersAreQuotedAndEscaped) {
  // A combining mark (Grapheme_Extend) that normalisation leaves alone is
  // written as an escape.
  EXPECT_EQ(one_key("x\u0300b"), "Expr { kind: Name { id: \"x\\u{300}b\", ctx: Load },  }");
  EXPECT_EQ(one_key("(u'a',)"),
            "Expr { kind: Tuple { elts: [Expr { kind: Constant { value: Str([97]), kind: Some(\"u\") },  }], ctx: "
            "Load },  }");
}

// Which keys of one display share their text with an earlier key.
TEST(KeyText, EqualKeys) {
  struct Case {
    const char* display;
    std::vector<bool> repeated;  // per key: equal to some earlier key
  } cases[] = {
      {"{1: 0, 1: 0}", {false, true}},
      {"{'a': 0, u'a': 0, b'a': 0}", {false, true, false}},
      {"{1: 0, 1.0: 0, True: 0}", {false, false, false}},
      {"{x: 0,\n x: 0}", {false, true}},
      {"{a.b: 0, a . b: 0, (a).b: 0}", {false, true, true}},
      {"{x: 0, 'x': 0}", {false, false}},
      {"{f(k=1): 0,\n\n f(\n   k = 1): 0}", {false, true}},
      {"{(u'a',): 0, ('a',): 0}", {false, false}},
      {"{x: 0, **d, x: 0}", {false, false, true}},
      {"{lambda a: a: 0, lambda b: b: 0, lambda a: a: 0}", {false, false, true}},
      {"{1e16: 0, 10000000000000000.0: 0}", {false, true}},
  };
  // An index is repeated when any earlier key that is not "**" has the same text. Traces: 1, 1.0
  // and True differ as CInt, CFloat and CTrue; 'a' and b'a' differ as CStr and CBytes; 1e16 and
  // 10000000000000000.0 both give CFloat(1e16); spacing and newlines vanish with the positions.
  for (const Case& c : cases) {
    const auto texts = key_texts(c.display);
    ASSERT_EQ(texts.size(), c.repeated.size()) << c.display;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      bool repeated = false;
      // Excluding the "**" markers keeps two unpacking entries from ever counting as equal.
      for (std::size_t j = 0; j < i; ++j) repeated |= texts[j] != "**" && texts[j] == texts[i];
      EXPECT_EQ(repeated, c.repeated[i]) << c.display << " key " << i;
    }
  }
}

// Positional form covers magnitudes from 1e-4 up to below 1e16, and exponent form everything else,
// written without a plus sign or leading zeros: 1e15 gives "1000000000000000.0", 1e16 gives
// "1e16", 0.0001 gives "0.0001" and 1e-5 gives "1e-5".
TEST(KeyText, FloatForms) {
  struct Case {
    double x;
    const char* text;
  } cases[] = {
      {0.0, "0.0"},         {-0.0, "-0.0"},          {1.0, "1.0"},
      {2.5, "2.5"},         {0.0001, "0.0001"},      {1e-5, "1e-5"},
      {1.5e-5, "1.5e-5"},   {1e-7, "1e-7"},          {1e15, "1000000000000000.0"},
      {1e16, "1e16"},       {1.5e300, "1.5e300"},    {-2.5, "-2.5"},
      {0.1, "0.1"},         {123456789.125, "123456789.125"},
      {5e-324, "5e-324"},   {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {INFINITY, "inf"},    {-INFINITY, "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(float_debug_text(c.x), c.text) << c.x;
}

// Python's repr writes the same digits and the same positional form; in
// exponent form it writes the exponent with a sign and at least two digits
// ("1e+16", "1.5e-05"), which is rewritten here to ours before comparing.
std::string repr_in_our_exponent_form(const std::string& repr) {
  // Only the text after 'e' is rewritten: "1e+16" becomes "1e" + to_string(stoi("+16")) = "1e16",
  // and "1.5e-05" becomes "1.5e-5". Positional reprs and "inf" contain no 'e' and pass through
  // unchanged.
  const std::size_t e = repr.find('e');
  if (e == std::string::npos) return repr;
  return repr.substr(0, e + 1) + std::to_string(std::stoi(repr.substr(e + 1)));
}

TEST(KeyText, FloatFormAgreesWithPythonRepr) {
  std::vector<double> values;
  // The fixed seed replays the same values each run. Reinterpreting 64 random bits as a double
  // spreads values over every exponent; NaNs and infinities are skipped, and only kept values
  // count toward the 20000.
  std::mt19937_64 rng(20261214);
  while (values.size() < 20000) {
    const double x = std::bit_cast<double>(rng());
    if (std::isfinite(x)) values.push_back(x);
  }
  // The edges of the positional range and the decimal powers around them.
  for (double edge : {1e-4, 1e16}) {
    // Each edge is tested together with its two neighbouring doubles.
    values.push_back(edge);
    values.push_back(std::nextafter(edge, 0.0));
    values.push_back(std::nextafter(edge, INFINITY));
  }
  // Every decimal power from 1e-330 to 1e310; strtod turns those below the subnormal range into 0
  // and those above max into infinity, so zero and inf are compared too.
  for (int k = -330; k <= 310; ++k) values.push_back(std::strtod(("1e" + std::to_string(k)).c_str(), nullptr));
  values.push_back(5e-324);
  values.push_back(std::numeric_limits<double>::max());

  std::string input;
  // Values reach Python as the unsigned integers of their bits, so no decimal rounding sits
  // between the two sides; both struct formats are little-endian, so packing '<Q' and unpacking
  // '<d' rebuilds the same double.
  for (double x : values) input += std::to_string(std::bit_cast<std::uint64_t>(x)) + "\n";
  const std::string script =
      "import struct, sys\n"
      "for line in open(sys.argv[1]):\n"
      "    print(repr(struct.unpack('<d', struct.pack('<Q', int(line)))[0]))\n";
  // The returned lines are expected to pair one-to-one with values; the ASSERT checks the count
  // before indexing.
  const auto reprs = test::python_output_lines(12, "key_text_floats", script, input);
  ASSERT_EQ(reprs.size(), values.size());
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string ours = float_debug_text(values[i]);
    // && short-circuits, so the counter grows only on a mismatch; just the first 10 are reported
    // one by one, while the final EXPECT carries the full count.
    if (ours != repr_in_our_exponent_form(reprs[i]) && ++mismatches <= 10)
      ADD_FAILURE() << "bits " << std::bit_cast<std::uint64_t>(values[i]) << ": ours " << ours << ", repr "
                    << reprs[i];
  }
  EXPECT_EQ(mismatches, 0u);
}
}  // namespace
}  // namespace qm
