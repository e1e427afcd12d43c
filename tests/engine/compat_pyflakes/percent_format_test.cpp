// F501 to F509: the format reading and the comparison with the right operand.

#include "engine/compat_pyflakes/percent_format.hpp"

#include "pyflakes_support.hpp"

namespace qm::test {
namespace {

// P is the shared middle of every F50x message. A finding reads "CODE line:col" + P + detail; for
// example, "F507 1:1" + P + "has 2 placeholder(s)..." becomes "F507 1:1 '...' % ... has 2
// placeholder(s)...". The spaces at both ends join the position to the detail.
const std::string P = " '...' % ... ";

// F507 compares placeholders with substitutions. A tuple counts its elements, and a starred
// element leaves the count unjudged. A bare name or a call could be a tuple at run time, so it is
// not judged. A list, set, f-string or generator counts as one value. "%%" is a literal percent. A
// width turns "%5%" into a placeholder, and each "*" takes one more value. The prefix "F5" keeps
// only this family.
TEST(PercentFormat, Counts) {
  // In the concatenation case the finding stands at 1:5, the opening parenthesis of the whole
  // operation. In the nested case only the inner "'a' % (1,)" is reported, at its own start 1:9.
  // The outer one has one placeholder for one value.
  expect_findings(
      {
          {"'%s %s' % (a,)", {"F507 1:1" + P + "has 2 placeholder(s) but 1 substitution(s)."}},
          {"'%s' % (a, *b)", {}},
          {"'%s %s %s' % (*b,)", {}},
          {"b'%s %s' % (a, b)", {}},
          {"b'%s %s' % (a,)", {"F507 1:1" + P + "has 2 placeholder(s) but 1 substitution(s)."}},
          {"'abc' % x", {"F507 1:1" + P + "has 0 placeholder(s) but 1 substitution(s)."}},
          {"'abc' % ()", {}},
          {"'%s' % x", {}},
          {"'%s %s' % x", {}},
          {"'%s %s' % f(x)", {}},
          {"'%s %s' % [a, b]", {"F507 1:1" + P + "has 2 placeholder(s) but 1 substitution(s)."}},
          {"'%s %s' % f'{a}'", {"F507 1:1" + P + "has 2 placeholder(s) but 1 substitution(s)."}},
          {"'%s %s' % (x for x in y)", {"F507 1:1" + P + "has 2 placeholder(s) but 1 substitution(s)."}},
          {"'%s' % 5", {}},
          {"'%d %s' % 5", {"F507 1:1" + P + "has 2 placeholder(s) but 1 substitution(s)."}},
          {"'100%%' % ()", {}},
          {"'%%s' % (a,)", {"F507 1:1" + P + "has 0 placeholder(s) but 1 substitution(s)."}},
          {"'%5%' % ()", {"F507 1:1" + P + "has 1 placeholder(s) but 0 substitution(s)."}},
          {"'%*.*f' % (a, b)", {"F507 1:1" + P + "has 3 placeholder(s) but 2 substitution(s)."}},
          {"'%#0- +12.5hlLd %.f %-*s' % (1, 2, 3, 4)", {}},
          {"x = ('%s'\n     '%s') % (a,)", {"F507 1:5" + P + "has 2 placeholder(s) but 1 substitution(s)."}},
          {"'%s' % ('a' % (1,))", {"F507 1:9" + P + "has 0 placeholder(s) but 1 substitution(s)."}},
          // "%" takes any operand with item access other than a tuple or a
          // string of the format's own type for a mapping, which a format
          // without placeholders leaves unused without an error.
          {"'hello' % {}", {}},
          {"'100%%' % {}", {}},
          {"'hello' % {1: 2}", {}},
          {"'hello' % {k: 1 for k in x}", {}},
          {"'hello' % dict()", {}},
          {"'hello' % dict(k=1)", {}},
          {"\"\"\"\n  hello\n  \"\"\" % (locals())", {}},
          {"'hello' % globals()", {}},
          {"'hello' % vars(x)", {}},
          {"'hello' % str(x)", {"F507 1:1" + P + "has 0 placeholder(s) but 1 substitution(s)."}},
          {"'hello' % []", {}},
          {"'hello' % [1, 2]", {}},
          {"'hello' % [i for i in x]", {}},
          {"'hello' % b'x'", {}},
          {"b'hello' % 'x'", {}},
          {"b'hello' % {}", {}},
          {"'hello' % {1}", {"F507 1:1" + P + "has 0 placeholder(s) but 1 substitution(s)."}},
          {"'hello' % (i for i in x)", {"F507 1:1" + P + "has 0 placeholder(s) but 1 substitution(s)."}},
          {"'hello' % 'x'", {"F507 1:1" + P + "has 0 placeholder(s) but 1 substitution(s)."}},
          {"'hello' % f'{x}'", {"F507 1:1" + P + "has 0 placeholder(s) but 1 substitution(s)."}},
          {"b'hello' % b'x'", {"F507 1:1" + P + "has 0 placeholder(s) but 1 substitution(s)."}},
          {"'hello' % (1,)", {"F507 1:1" + P + "has 0 placeholder(s) but 1 substitution(s)."}},
          {"'hello' % dict", {"F507 1:1" + P + "has 0 placeholder(s) but 1 substitution(s)."}},
          {"'%s %s' % dict()", {}},
      },
      "F5");
}

// These cases decide between mapping and sequence operands. A dict literal meeting positional
// placeholders counts as one value, so "'%s %s'" gives both F507 and F503, while "'%s'" alone
// takes the dict as its single value and reports nothing. A starred width adds F508 because the
// width must come from a sequence. Repeated keys in the dict raise nothing here.
TEST(PercentFormat, Mappings) {
  // F504 and F505 list their names sorted by code point ("B, a, b, é"), not in written order. A
  // "**" unpacking never hides unused keys, but it covers missing ones. A key that is not a str
  // literal (b'b' or the name c) also stops the missing check. Keys may nest parentheses, and an
  // empty key is allowed.
  expect_findings(
      {
          {"'%(a)s %s' % x", {"F506 1:1" + P + "mixes positional and named placeholders."}},
          {"'%(a)s' % (1,)", {"F502 1:1" + P + "expected a mapping but got a sequence."}},
          {"'%(a)s' % [x for x in y]", {"F502 1:1" + P + "expected a mapping but got a sequence."}},
          {"'%(a)s' % x", {}},
          {"'%(a)s' % {'a': 1, 'a': 2}", {}},
          {"'%s %s' % {'k': v}",
           {"F507 1:1" + P + "has 2 placeholder(s) but 1 substitution(s).",
            "F503 1:1" + P + "expected a sequence but got a mapping."}},
          {"'%s %s' % {k: v for k in x}",
           {"F507 1:1" + P + "has 2 placeholder(s) but 1 substitution(s).",
            "F503 1:1" + P + "expected a sequence but got a mapping."}},
          {"'%*d' % {'k': v}",
           {"F507 1:1" + P + "has 2 placeholder(s) but 1 substitution(s).",
            "F503 1:1" + P + "expected a sequence but got a mapping.",
            "F508 1:1" + P + "with * specifier requires a sequence."}},
          {"'%s' % {'k': v}", {}},
          {"'%(a)s' % {'a': 1, 'b': 2}", {"F504 1:1" + P + "has unused named argument(s): b."}},
          {"'%(a)s' % {'c': 1, 'b': 2, **k}", {"F504 1:1" + P + "has unused named argument(s): b, c."}},
          {"'%(a)s %(b)s' % {'a': 1}", {"F505 1:1" + P + "is missing argument(s) for placeholder(s): b."}},
          {"'%(a)s %(b)s' % {'a': 1, **k}", {}},
          {"'%(a)s %(b)s' % {'a': 1, b'b': 2}", {}},
          {"'%(a)s %(b)s' % {'a': 1, c: 2}", {}},
          {"'%(a)s' % {}", {"F505 1:1" + P + "is missing argument(s) for placeholder(s): a."}},
          {"'%(b)s %(a)s %(é)s %(B)s' % {}",
           {"F505 1:1" + P + "is missing argument(s) for placeholder(s): B, a, b, é."}},
          {"'x' % {'b': 1}", {"F504 1:1" + P + "has unused named argument(s): b."}},
          {"'%(a(b)c)s' % {'a(b)c': 1}", {}},
          {"'%()s' % {'': 1}", {}},
          {"'%(a)*d' % {'a': 1}",
           {"F506 1:1" + P + "mixes positional and named placeholders.",
            "F508 1:1" + P + "with * specifier requires a sequence."}},
      },
      "F5");
}

// Only the first error of a format is reported. "'%s %y %'" names the 'y' and never reaches the
// trailing "%". F509 shows the character as Python's repr: double quotes around a single quote,
// escapes for tab, backslash and control characters, non-ASCII as is. A byte 0xE9 of a bytes
// format is shown as é, and a lone surrogate as U+FFFD.
TEST(PercentFormat, InvalidFormats) {
  // This is the message shared by every case whose format ends inside a placeholder.
  const std::string incomplete = P + "has an invalid format string: incomplete format.";
  // An augmented "%=" and an f-string on the left are never read as formats.
  expect_findings(
      {
          {"'%' % ()", {"F501 1:1" + incomplete}},
          {"'%-' % ()", {"F501 1:1" + incomplete}},
          {"'%5' % ()", {"F501 1:1" + incomplete}},
          {"'%.3' % ()", {"F501 1:1" + incomplete}},
          {"'%(a)' % ()", {"F501 1:1" + incomplete}},
          {"'%l' % ()", {"F501 1:1" + incomplete}},
          {"b'%s%' % (a,)", {"F501 1:1" + incomplete}},
          {"'%(a' % ()", {"F501 1:1" + P + "has an invalid format string: incomplete mapping key."}},
          {"'%(a(b)' % {}", {"F501 1:1" + P + "has an invalid format string: incomplete mapping key."}},
          {"'%y' % ()", {"F509 1:1" + P + "has an unsupported format character 'y'."}},
          {"'%s %y %' % ()", {"F509 1:1" + P + "has an unsupported format character 'y'."}},
          {"'%\\'' % ()", {"F509 1:1" + P + "has an unsupported format character \"'\"."}},
          {"'%\"' % ()", {"F509 1:1" + P + "has an unsupported format character '\"'."}},
          {"'%\\t' % ()", {"F509 1:1" + P + "has an unsupported format character '\\t'."}},
          {"'%\\\\' % ()", {"F509 1:1" + P + "has an unsupported format character '\\\\'."}},
          {"'%\\x01' % ()", {"F509 1:1" + P + "has an unsupported format character '\\x01'."}},
          {"'%é' % ()", {"F509 1:1" + P + "has an unsupported format character 'é'."}},
          {"b'%\\xe9' % ()", {"F509 1:1" + P + "has an unsupported format character 'é'."}},
          {"'%\\ud800' % ()", {"F509 1:1" + P + "has an unsupported format character '\uFFFD'."}},
          {"'%*' % ()", {"F501 1:1" + incomplete}},
          {"x %= (a, b)", {}},
          {"f'%s' % ()", {}},
      },
      "F50");
}

// The parse reads UTF-32 text directly. The named set holds "a" once although two placeholders use
// it. Positional is 4: "%*.*d" gives two stars plus the conversion, "%5%" gives one, and "%%"
// none. The star flag comes from the "*" widths.
TEST(PercentFormat, SummaryOfAFormat) {
  const auto summary = parse_percent_format(U"%(a)s %(a)d %(b)r %*.*d %% %5%");
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->named, (std::unordered_set<std::u32string>{U"a", U"b"}));
  EXPECT_EQ(summary->positional, 4u);
  EXPECT_TRUE(summary->star);
}

}  // namespace
}  // namespace qm::test
