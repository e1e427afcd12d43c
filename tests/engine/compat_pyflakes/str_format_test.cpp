// F521 to F525: the template grammar of str.format and the comparison with the
// call's arguments.

#include "engine/compat_pyflakes/str_format.hpp"

#include "pyflakes_support.hpp"

namespace qm::test {
namespace {

// S is the shared middle of every F52x message, placed between "CODE line:col" and the detail.
const std::string S = " '...'.format(...) ";

// The error texts match the interpreter's ValueError messages, the same texts the differential
// test compares.
std::string f521(const std::string& error) { return "F521 1:1" + S + "has an invalid format string: " + error + "."; }

// Automatic fields take indices 0, 1, and so on. A field nested in a spec, as in "{:{}}", is a
// placeholder too. Missing placeholders are sorted as text, which gives "10, 2" and "1, a, b, é".
// Attribute and index parts do not change which argument a field uses. An index past 64 bits is
// still reported by its digits. When numbering is mixed, only F525 and the unused argument 1 are
// reported.
TEST(StrFormat, Arguments) {
  // Only a str literal, including an implicit concatenation, followed by ".format" is checked.
  // f-strings, bytes, names and other methods are skipped. "{{}}" is literal text, so its one
  // argument is unused.
  expect_findings(
      {
          {"'{} {}'.format(1)", {"F524 1:1" + S + "is missing argument(s) for placeholder(s): 1."}},
          {"'{0}{1}'.format(1)", {"F524 1:1" + S + "is missing argument(s) for placeholder(s): 1."}},
          {"'{10}{2}'.format()", {"F524 1:1" + S + "is missing argument(s) for placeholder(s): 10, 2."}},
          {"'{a}'.format(b=1)",
           {"F522 1:1" + S + "has unused named argument(s): b.",
            "F524 1:1" + S + "is missing argument(s) for placeholder(s): a."}},
          {"'{x}'.format(1)",
           {"F523 1:1" + S + "has unused positional argument(s): 0.",
            "F524 1:1" + S + "is missing argument(s) for placeholder(s): x."}},
          {"'{0} {}'.format(1, 2)",
           {"F525 1:1" + S + "mixes automatic and manual numbering.",
            "F523 1:1" + S + "has unused positional argument(s): 1."}},
          {"'{}'.format(*args)", {}},
          {"'{a}'.format(**kw)", {}},
          {"'{a}'.format(b=1, **kw)", {"F522 1:1" + S + "has unused named argument(s): b."}},
          {"'{} {}'.format(1, *rest)", {}},
          // After a "*" argument an argument's index depends on the length of
          // what is unpacked ('{}'.format(*[], 2) uses the 2): not judged.
          {"'{}'.format(1, *rest, 2)", {}},
          {"'{}'.format(*args, 2)", {}},
          {"'{0}'.format(*args, 2, 3)", {}},
          {"'{}'.format(1, 2, *rest, 3)", {"F523 1:1" + S + "has unused positional argument(s): 1."}},
          {"'{:{}}'.format(1, 2)", {}},
          {"'{:{}}'.format(1)", {"F524 1:1" + S + "is missing argument(s) for placeholder(s): 1."}},
          {"'{0:{a}}'.format(1, a=2)", {}},
          {"'{.real}'.format(1)", {}},
          {"'{a.b[c]}'.format(a=x)", {}},
          {"'{0[0]}'.format(x)", {}},
          {"'{0[}]}'.format(x)", {}},
          {"'{a[:!]}'.format(a=x)", {}},
          {"'{!x}'.format(1)", {}},
          {"'{0!s:>{1}}'.format(1, 2)", {}},
          {"'{{}}'.format(1)", {"F523 1:1" + S + "has unused positional argument(s): 0."}},
          {"'{}{}{}'.format(1, 2, 3, 4, 5)", {"F523 1:1" + S + "has unused positional argument(s): 3, 4."}},
          {"'{0}{0}'.format(1)", {}},
          {"'{00}'.format(1)", {}},
          {"'{18446744073709551615}'.format()",
           {"F524 1:1" + S + "is missing argument(s) for placeholder(s): 18446744073709551615."}},
          {"'{18446744073709551616}'.format()",
           {"F524 1:1" + S + "is missing argument(s) for placeholder(s): 18446744073709551616."}},
          {"'{b}{a}{é}{1}'.format()",
           {"F524 1:1" + S + "is missing argument(s) for placeholder(s): 1, a, b, é."}},
          {"'{b} {a}'.format(c=1, a=2, d=3)",
           {"F522 1:1" + S + "has unused named argument(s): c, d.",
            "F524 1:1" + S + "is missing argument(s) for placeholder(s): b."}},
          {"f'{x}'.format(1)", {}},
          {"name.format(1)", {}},
          {"b'{}'.format()", {}},
          {"'{}'.fmt()", {}},
          {"('a' 'b{}').format()", {"F524 1:1" + S + "is missing argument(s) for placeholder(s): 0."}},
      },
      "F52");
}

// One field nested inside a spec is allowed, but a second level fails with the recursion error.
// "{!r" reports an unmatched brace in the spec, not a conversion error. Cases like this follow the
// interpreter's order of checks.
TEST(StrFormat, InvalidTemplates) {
  expect_findings(
      {
          {"'{'.format()", {f521("Single '{' encountered in format string")}},
          {"'}'.format()", {f521("Single '}' encountered in format string")}},
          {"'a}b'.format()", {f521("Single '}' encountered in format string")}},
          {"'{0['.format()", {f521("expected '}' before end of string")}},
          {"'{0'.format()", {f521("expected '}' before end of string")}},
          {"'{0!'.format()", {f521("end of string while looking for conversion specifier")}},
          {"'{0!rx}'.format()", {f521("expected ':' after conversion specifier")}},
          {"'{a{b}'.format()", {f521("unexpected '{' in field name")}},
          {"'{:{'.format()", {f521("unmatched '{' in format spec")}},
          {"'{!r'.format()", {f521("unmatched '{' in format spec")}},
          {"'{0:{1:{2}}}'.format(1, 2, 3)", {f521("Max string recursion exceeded")}},
          {"'{:{:{}}}'.format(1, 2, 3)", {f521("Max string recursion exceeded")}},
          {"'{:{}}}'.format(1, 2)", {f521("Single '}' encountered in format string")}},
          {"'{:}}'.format(1)", {f521("Single '}' encountered in format string")}},
          {"'{:{x{}'.format(1)", {f521("unmatched '{' in format spec")}},
          {"'{:{a{b}}}'.format(1)", {f521("unexpected '{' in field name")}},
          {"'{:{!}}'.format(1)", {f521("unmatched '{' in format spec")}},
          {"'{:{!r!}}'.format(1)", {f521("expected ':' after conversion specifier")}},
      },
      "F52");
}

// "{{c}}" is literal text, so three fields remain. The nested "{w}" stays inside the first field's
// spec instead of becoming a field of its own. The conversion "!r" is in neither the name nor the
// spec, and the automatic field has an empty name.
TEST(StrFormat, FieldsOfATemplate) {
  const std::u32string text = U"a{0.x!r:>{w}}b{{c}}{[k]}{}";
  const auto fields = parse_format_string(text);
  ASSERT_TRUE(fields.has_value());
  ASSERT_EQ(fields->size(), 3u);
  EXPECT_EQ((*fields)[0].field_name, U"0.x");
  EXPECT_EQ((*fields)[0].format_spec, U">{w}");
  EXPECT_EQ((*fields)[1].field_name, U"[k]");
  EXPECT_EQ((*fields)[2].field_name, U"");
}

}  // namespace
}  // namespace qm::test
