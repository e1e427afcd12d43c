// Long-line wrapping through format_source: tables of inputs and their
// wrapped outputs per width, with and without hug; the statement layout's
// bracket pairs and delimiter priorities on segments; the one-line splits; the
// re-layout of whole statements; the outcomes and proofs of format_source.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/format/format_source.hpp"
#include "engine/format/one_line_split.hpp"
#include "engine/format/relayout.hpp"
#include "engine/format/statement_layout.hpp"
#include "engine/format/wrap.hpp"
#include "format_test_support.hpp"

namespace qm {
namespace {

using test::format_of;
using test::MinorVersion;
using test::segments_of;

struct WrapCase {
  std::uint64_t width;
  bool hug;
  const char* input;
  const char* output;
};

void expect_wraps(const std::vector<WrapCase>& cases) {
  MinorVersion version(12);
  for (const WrapCase& c : cases) {
    EXPECT_EQ(format_of(c.input, c.width, c.hug), c.output) << "width " << c.width << (c.hug ? " hug" : "")
                                                             << " input: " << c.input;
  }
}

// Calls, definitions, subscripts, comprehensions, decorators, lambdas and
// nested brackets.
const std::vector<WrapCase> BRACKETS = {
    {40, false, "result = compute(first_argument, second_argument, third_argument)\n",
     "result = compute(\n    first_argument,\n    second_argument,\n    third_argument\n)\n"},
    {40, true, "result = compute(first_argument, second_argument, third_argument)\n",
     "result = compute(\n    first_argument, second_argument,\n    third_argument)\n"},
    {60, false, "result = compute(first_argument, second_argument, third_argument)\n",
     "result = compute(\n    first_argument, second_argument, third_argument\n)\n"},
    {200, false, "result = compute(first_argument, second_argument, third_argument)\n",
     "result = compute(first_argument, second_argument, third_argument)\n"},
    {40, false, "def name(parameter_one, parameter_two, parameter_three):\n    pass\n",
     "def name(\n    parameter_one,\n    parameter_two,\n    parameter_three\n):\n    pass\n"},
    {40, true, "def name(parameter_one, parameter_two, parameter_three):\n    pass\n",
     "def name(\n        parameter_one, parameter_two,\n        parameter_three):\n    pass\n"},
    {40, false, "def function_name(argument_one: int, argument_two: str = \"x\") -> dict[str, int]:\n    pass\n",
     "def function_name(\n    argument_one: int,\n    argument_two: str = \"x\"\n) -> dict[str, int]:\n    pass\n"},
    {60, true, "def function_name(argument_one: int, argument_two: str = \"x\") -> dict[str, int]:\n    pass\n",
     "def function_name(\n        argument_one: int, argument_two: str = \"x\"\n) -> dict[str, int]:\n    pass\n"},
    // A subscript after a subscript: the last pair is tried first.
    {60, false, "value = mapping[first_key_expression][second_key_expression_that_is_long]\n",
     "value = mapping[first_key_expression][\n    second_key_expression_that_is_long\n]\n"},
    {40, false, "values = [element.attribute for element in collection_of_elements if element]\n",
     "values = [\n    element.attribute\n    for element\n    in collection_of_elements\n    if element\n]\n"},
    {60, true, "values = [element.attribute for element in collection_of_elements if element]\n",
     "values = [\n    element.attribute for element in collection_of_elements\n    if element]\n"},
    {60, false, "def f():\n    return some_function_name(argument_number_one) + another_function(two)\n",
     "def f():\n    return some_function_name(\n        argument_number_one\n    ) + another_function(two)\n"},
    {60, true, "def f():\n    return some_function_name(argument_number_one) + another_function(two)\n",
     "def f():\n    return some_function_name(\n        argument_number_one) + another_function(two)\n"},
    {60, false, "@decorator_factory(first_option=True, second_option=\"value\", third=None)\ndef g():\n    pass\n",
     "@decorator_factory(\n    first_option=True, second_option=\"value\", third=None\n)\ndef g():\n    pass\n"},
    // A lambda's parameters stay on one line in both phases; the body is cut
    // at its operator.
    {40, false, "callback = register(lambda first_param, second_param: first_param + second_param)\n",
     "callback = register(\n    lambda first_param, second_param: first_param\n    + second_param\n)\n"},
    {40, false, "handler = functools.partial(lambda offset, length: buffer.read(offset, length), start)\n",
     "handler = functools.partial(\n    lambda offset, length: buffer.read(\n        offset, length\n    ),\n"
     "    start\n)\n"},
    {40, true, "handler = functools.partial(lambda offset, length: buffer.read(offset, length), start)\n",
     "handler = functools.partial(\n    lambda offset, length: buffer.read(\n        offset, length), start)\n"},
    // A comprehension's target stays on the line of its `for`.
    {40, false, "result = sorted(index for index, value in enumerate(sequence_of_values) if value)\n",
     "result = sorted(\n    index\n    for index, value\n    in enumerate(sequence_of_values)\n    if value\n)\n"},
    {40, true, "result = sorted(index for index, value in enumerate(sequence_of_values) if value)\n",
     "result = sorted(\n    index\n    for index, value\n    in enumerate(sequence_of_values)\n    if value)\n"},
    {40, true, "callback = register(lambda first_param, second_param: first_param + second_param)\n",
     "callback = register(\n    lambda first_param, second_param: first_param\n    + second_param)\n"},
    {40, false, "outer(inner(deeply(nested_argument_one, nested_argument_two), other_argument))\n",
     "outer(\n    inner(\n        deeply(\n            nested_argument_one,\n            nested_argument_two\n"
     "        ),\n        other_argument\n    )\n)\n"},
    {40, true, "outer(inner(deeply(nested_argument_one, nested_argument_two), other_argument))\n",
     "outer(\n    inner(\n        deeply(\n            nested_argument_one,\n            nested_argument_two),\n"
     "        other_argument))\n"},
    {60, true, "print((first_tuple_element, second_tuple_element, third_tuple_element))\n",
     "print((\n    first_tuple_element, second_tuple_element,\n    third_tuple_element))\n"},
    {40, false, "x = {'first_key': first_value, 'second_key': second_value,}\n",
     "x = {\n    'first_key': first_value,\n    'second_key': second_value,\n}\n"},
};

// From-imports, values without brackets, comments, protected regions and the
// lines no rule may touch.
const std::vector<WrapCase> STATEMENTS = {
    {40, false, "from package.subpackage.module import first_name, second_name, third_name\n",
     "from package.subpackage.module import (\n    first_name, second_name, third_name\n)\n"},
    {60, true, "from package.subpackage.module import first_name, second_name, third_name\n",
     "from package.subpackage.module import (\n    first_name, second_name, third_name\n)\n"},
    {40, false, "from package.module import (first_name, second_name, third_name_long)\n",
     "from package.module import (\n    first_name,\n    second_name,\n    third_name_long\n)\n"},
    {40, false, "from package.subpackage.module_name import *\n", "from package.subpackage.module_name import *\n"},
    // A from-import followed by another statement after a `;` is left as it
    // is; the rest of the text is still formatted.
    {40, false, "from package.subpackage.module import first_name, second_name; import os\nx=1\n",
     "from package.subpackage.module import first_name, second_name; import os\nx = 1\n"},
    {40, true, "from package.subpackage.module import first_name, second_name; import os\nx=1\n",
     "from package.subpackage.module import first_name, second_name; import os\nx = 1\n"},
    {40, false, "total = first_operand + second_operand * third_operand - fourth_operand_value\n",
     "total = first_operand + second_operand * third_operand - fourth_operand_value\n"},
    {40, false, "x = conditional_value_one if some_condition_holds else other_value_entirely\n",
     "x = conditional_value_one if some_condition_holds else other_value_entirely\n"},
    {40, false, "return_value = ok(first_value_of_the_call) if condition_holds else (other_value, more)\n",
     "return_value = ok(\n    first_value_of_the_call\n) if condition_holds else (\n    other_value, more\n)\n"},
    // Comments inside brackets leave the statement alone in phase 2.
    {40, false, "call(first_argument,  # a comment here\n     second_argument_that_is_quite_long_indeed_yes)\n",
     "call(first_argument,  # a comment here\n     second_argument_that_is_quite_long_indeed_yes)\n"},
    {40, false, "x = \"a string that is quite long and cannot be split at all by the formatter ok\"\n",
     "x = \"a string that is quite long and cannot be split at all by the formatter ok\"\n"},
    {40, false, "# fmt: off\nresult = compute(first_argument, second_argument, third_argument)\n# fmt: on\n",
     "# fmt: off\nresult = compute(first_argument, second_argument, third_argument)\n# fmt: on\n"},
    {40, false, "result = compute(first_argument, second_argument, third_argument)  # fmt: skip\n",
     "result = compute(first_argument, second_argument, third_argument)  # fmt: skip\n"},
    {40, false, "result = compute(first_argument, second_argument) + \\\n    third_argument_value\n",
     "result = compute(first_argument, second_argument) + \\\n    third_argument_value\n"},
    {40, false, "x = f'{compute(first_argument, second_argument, third_argument)}'\n",
     "x = f'{compute(first_argument, second_argument, third_argument)}'\n"},
    // A line holding an f-string keeps its spacing in the layout pass; the
    // statement laid out again spaces its tokens as the layout pass spaces
    // the new lines, so that its widths are the final ones ("0x7f, 0xa0").
    {45, false,
     "class A:\n    table = str.maketrans(\n            {c: fr'\\x{c:02x}' for c in itertools.chain(range(0x20), "
     "range(0x7f,0xa0))})\n",
     "class A:\n    table = str.maketrans(\n        {\n            c: fr'\\x{c:02x}'\n            for c\n"
     "            in itertools.chain(\n                range(0x20),\n                range(0x7f, 0xa0)\n"
     "            )\n        }\n    )\n"},
    {40, false, "x = compute(first_argument, second_argument)  # type: ignore\n",
     "x = compute(first_argument, second_argument)  # type: ignore\n"},
    {40, false, "y = compute(first_argument, second_argument, third)\nx = 1  # type: ignore[attr]\n",
     "y = compute(first_argument, second_argument, third)\nx = 1  # type: ignore[attr]\n"},
    // Line ends: CRLF lines stay CRLF; a last line without an end gets none.
    {40, false, "result = compute(first_argument, second_argument, third_argument)\r\nx=1\r\n",
     "result = compute(\r\n    first_argument,\r\n    second_argument,\r\n    third_argument\r\n)\r\nx = 1\r\n"},
    {40, false, "\tresult = compute(first_argument, second_argument, third_argument)\n",
     "<failed line 1: unexpected indent>"},
    {40, false, "if x:\n\tresult = compute(first_argument, second_argument, third_argument)\n",
     "if x:\n\tresult = compute(first_argument, second_argument, third_argument)\n"},
};

TEST(Wrap, Brackets) { expect_wraps(BRACKETS); }
TEST(Wrap, Statements) { expect_wraps(STATEMENTS); }

// Chains of hundreds of links, method calls with arguments included, are
// wrapped under the width, within a block header too, and stay as they are.
TEST(Wrap, LongChains) {
  MinorVersion version(12);
  const test::ChainForm forms[] = {
      {"methods", "x = q", ".", "filter_", "(alpha, beta)", ""},
      {"calls and subscripts", "x = q", "", "[key_", "](arg)", ""},
      {"header", "def f():\n    for row in session.query(Model)", ".", "order_by_", "(column)", ":\n        pass"},
  };
  for (const test::ChainForm& f : forms) {
    const std::string text = f.text(300);
    for (std::uint64_t width : {40u, 88u}) {
      for (bool hug : {false, true}) {
        const std::string out = format_of(text, width, hug);
        std::size_t lines = 0;
        for (std::string_view line : split_at_newlines(out)) {
          EXPECT_LE(line.size(), width) << f.name << " width " << width << (hug ? " hug: " : ": ") << line;
          ++lines;
        }
        EXPECT_GT(lines, 40u) << f.name;
        EXPECT_EQ(format_of(out, width, hug), out) << f.name << " width " << width << (hug ? " hug" : "");
      }
    }
  }
}

// Formatting a result again at its width and settings changes nothing.
TEST(Wrap, ResultsAreStable) {
  MinorVersion version(12);
  for (const auto* table : {&BRACKETS, &STATEMENTS}) {
    for (const WrapCase& c : *table) {
      if (std::string_view(c.output).starts_with("<")) continue;
      EXPECT_EQ(format_of(c.output, c.width, c.hug), c.output) << "width " << c.width << (c.hug ? " hug" : "")
                                                               << " input: " << c.input;
    }
  }
}

TEST(Wrap, Outcomes) {
  MinorVersion version(12);
  EXPECT_EQ(format_of("", std::nullopt), "");
  EXPECT_EQ(format_of("x=1", std::nullopt), "x = 1\n");
  EXPECT_EQ(format_of("x=1\r\ny=2\r\n", std::nullopt), "x = 1\r\ny = 2\r\n");
  EXPECT_EQ(format_of("x=1", 40, true), "x = 1\n");
  EXPECT_EQ(format_of("x = (\n", std::nullopt), "<failed line 1: '(' was never closed>");
  EXPECT_EQ(format_of("x = (\n", 39), "<failed line 1: '(' was never closed>");
  EXPECT_EQ(format_of(std::string("x = 1\0\n", 7), 88), "<refused: source code string cannot contain null bytes>");
  EXPECT_EQ(format_of("x = 1\n", 39), std::string("<refused: ") + LINE_LENGTH_MESSAGE + ">");
  EXPECT_EQ(format_of("x = 1\n", 201), std::string("<refused: ") + LINE_LENGTH_MESSAGE + ">");
  EXPECT_EQ(format_of("", 201), std::string("<refused: ") + LINE_LENGTH_MESSAGE + ">");
  EXPECT_EQ(format_of("x = 1\n", 40), "x = 1\n");
  EXPECT_EQ(format_of("x = 1\n", 200), "x = 1\n");
  // A wrapped last line without a line end keeps none.
  EXPECT_EQ(std::get<Formatted>(wrap_long_lines("result = compute(first_argument, second_argument, third)", 40, false)).text,
            "result = compute(\n    first_argument,\n    second_argument,\n    third\n)");
}

TEST(Wrap, LiteralTokenProof) {
  auto tokens = [](std::string_view text) { return literal_and_comment_tokens(tokenize_for_format(text)->tokens); };
  const auto a = tokens("x = 'a'  # one\ny = f'{b}'\n");
  ASSERT_EQ(a.size(), 2u);  // f-string pieces are covered by the tree proof
  EXPECT_TRUE(same_literal_tokens(a, tokens("x='a' # one\ny=f'{c}'\n"), 2));
  EXPECT_FALSE(same_literal_tokens(a, tokens("x = \"a\"  # one\n"), 2));
  EXPECT_FALSE(same_literal_tokens(a, tokens("x = 'a'  # two\n"), 2));
  EXPECT_FALSE(same_literal_tokens(a, tokens("# one\nx = 'a'\n"), 2));
}

TEST(StatementLayout, Segments) {
  const auto segments = segments_of("f(a, (b))\n");
  std::vector<std::uint64_t> depths;
  for (const Segment& s : segments) depths.push_back(s.depth);
  EXPECT_EQ(depths, (std::vector<std::uint64_t>{0, 0, 1, 1, 1, 2, 2, 1}));
  const auto fstring = segments_of("g(f'{a}, {b!r}')\n");
  ASSERT_EQ(fstring.size(), 4u);
  EXPECT_EQ(fstring[2].text, "f'{a}, {b!r}'");
  EXPECT_EQ(fstring[2].kind, SegmentKind::StringAtom);
  // Joined across lines: no space after an opening bracket or a ".", none
  // before a closing bracket, a comma, a "." or a ":".
  EXPECT_EQ(join_segments(segments_of("x = f(\n    a\n    .b,\n    c\n    )[d\n    :e]\n")), "x = f(a.b, c)[d:e]");
  EXPECT_EQ(join_segments(segments_of("x = [not\n    y]\n")), "x = [not y]");
  // Commas are spaced as the layout pass spaces them, wherever they stood.
  EXPECT_EQ(join_segments(segments_of("x = (a,b ,c, f'{d}'\n    ,e,)\n")), "x = (a, b, c, f'{d}', e,)");
  // A comment, a backslash or an f-string over lines: left alone.
  auto stops = [](std::string_view text) {
    auto tokens = tokenize_for_format(text);
    std::vector<FormatToken> line(tokens->tokens.begin(), tokens->tokens.end());
    return !build_segments(line, tokens->lines).has_value();
  };
  EXPECT_TRUE(stops("x = f(a,  # c\n  b)\n"));
  EXPECT_TRUE(stops("x = a + \\\n  b\n"));
  EXPECT_TRUE(stops("x = f'''{a\n}'''\n"));
  EXPECT_TRUE(stops("x = '''a\nb'''\n"));
}

// Where the layout may break a line (inside a bracket's edges, after a comma,
// before a delimiter), a statement's segments are spaced alike whether its
// tokens stood on one line or not; elsewhere the spacing is the statement's.
TEST(StatementLayout, SpacingIndependentOfLineBreaks) {
  const std::pair<const char*, const char*> same[] = {
      {"x = f( a, b )\n", "x = f(\n    a, b\n)\n"},
      {"x = g((a)if b else(c))\n", "x = g(\n    (a)\n    if b\n    else(c)\n)\n"},
      {"x = g('a''b' 'c')\n", "x = g(\n    'a'\n    'b'\n    'c'\n)\n"},
      {"x = [a for(b)in c if(d)or e]\n", "x = [\n    a\n    for(b)\n    in c\n    if(d)\n    or e\n]\n"},
      {"x = f(a ,b,c)\n", "x = f(a\n    ,b,\n    c)\n"},
  };
  for (const auto& [one_line, broken] : same) EXPECT_EQ(segments_of(one_line), segments_of(broken)) << one_line;
  // A `not` after `=` is no delimiter: its spacing stays the statement's.
  EXPECT_EQ(join_segments(segments_of("x = f(y=not z, w = -v)\n")), "x = f(y=not z, w = -v)");
}

TEST(StatementLayout, BracketPairsAndNarrowing) {
  auto pairs = [](std::string_view text) { return outermost_bracket_pairs(segments_of(text)); };
  using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;
  EXPECT_EQ(pairs("a = f(x)(y)\n"), (Pairs{{3, 5}, {6, 8}}));
  EXPECT_EQ(pairs("f(g(x))\n"), (Pairs{{1, 6}}));
  EXPECT_EQ(pairs("x\n"), Pairs{});
  struct Case {
    const char* text;
    std::pair<std::size_t, std::size_t> pair;
    std::pair<std::size_t, std::size_t> narrowed;
  };
  const Case cases[] = {
      {"print((alpha, beta))\n", {1, 7}, {2, 6}},
      {"call(*(alpha, beta))\n", {1, 8}, {3, 7}},
      {"f(((a, b)))\n", {1, 9}, {3, 7}},
      {"f((a), b)\n", {1, 7}, {1, 7}},
      {"f(())\n", {1, 4}, {1, 4}},
      {"f(*)\n", {1, 3}, {1, 3}},
  };
  for (const Case& c : cases) {
    const auto segments = segments_of(c.text);
    LayoutContext context{segments, 40, true, {}};
    EXPECT_EQ(hug_narrow(context, 0, segments.size(), c.pair.first, c.pair.second), c.narrowed) << c.text;
  }
}

// Contents of a bracket pair cut at their delimiters of highest priority.
TEST(StatementLayout, DelimiterPriorities) {
  struct Case {
    std::uint64_t width;
    bool hug;
    const char* contents;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {10, false, "alpha, beta, gamma", {"alpha,", "beta,", "gamma"}},
      {12, true, "alpha, beta, gamma", {"alpha, beta,", "gamma"}},
      {5, false, "alpha_long_name,", {"alpha_long_name,"}},
      {6, false, "alpha, beta,", {"alpha,", "beta,"}},
      {20, false, "value for value in values if value", {"value", "for value in values", "if value"}},
      {30, false, "value async for value in values", {"value", "async for value in values"}},
      {14, false, "a if b else c for a in d", {"a if b else c", "for a in d"}},
      {20, false, "first_value if condition else second_value",
       {"first_value", "if condition", "else second_value"}},
      {30, false, "alpha or beta and gamma or delta", {"alpha", "or beta and gamma", "or delta"}},
      {10, false, "alpha and beta and gamma", {"alpha", "and beta", "and gamma"}},
      {8, false, "left + right", {"left", "+ right"}},
      {3, false, "a * -b", {"a", "* -b"}},
      {5, false, "True - 1", {"True", "- 1"}},
      {4, false, "yield -1", {"yield -1"}},
      {4, false, "not -x", {"not -x"}},
      {5, false, "a not in b", {"a", "not in b"}},
      {5, false, "a is not b", {"a", "is not b"}},
      {5, false, "a < b == c", {"a", "< b", "== c"}},
      {20, false, "lambda x, y: x + y, z", {"lambda x, y: x + y,", "z"}},
      // A lambda in a parameter's default, and a comprehension's target: their
      // commas are no split points.
      {30, false, "lambda a=lambda: 0, b: a + b, z", {"lambda a=lambda: 0, b: a + b,", "z"}},
      {12, false, "value for i, x in pairs", {"value", "for i, x", "in pairs"}},
      {10, false, "for i, x in pairs", {"for i, x", "in pairs"}},
      {6, false, "\"abc\" \"def\"", {"\"abc\"", "\"def\""}},
      {7, false, "f(a) ** g(b)", {"f(a)", "** g(b)"}},
      {9, false, "a + (b * c)", {"a", "+ (b * c)"}},
      // No delimiter at the outermost depth: the inner brackets are opened.
      {6, false, "function(argument)", {"function(", "    argument", ")"}},
  };
  for (const Case& c : cases) {
    const auto segments = segments_of(std::string(c.contents) + "\n");
    LayoutContext context{segments, c.width, c.hug, {}};
    EXPECT_EQ(split_at_delimiters(context, 0, segments.size(), ""), c.lines) << c.contents;
  }
}

TEST(StatementLayout, Choice) {
  struct Case {
    std::uint64_t width;
    const char* text;
    bool header;
    std::optional<Lines> lines;
  };
  const Case cases[] = {
      {40, "x = f(a)\n", false, Lines{"x = f(a)"}},
      // No brackets, or only empty ones: no layout.
      {5, "x = alpha + beta\n", false, std::nullopt},
      {5, "x = function_name()\n", false, std::nullopt},
      // The last pair first; a tie in lines goes to the one tried first.
      {12, "a = f(xxxx)(yyyy)\n", false, Lines{"a = f(xxxx)(", "    yyyy", ")"}},
      {12, "if f(xxxx)(yyyy):\n", true, Lines{"if f(", "    xxxx", ")(yyyy):"}},
      // Nothing fits: the narrowest candidate when narrower than the flat line.
      {8, "z = call(argument_long)\n", false, Lines{"z = call(", "    argument_long", ")"}},
      {4, "some_very_long_name_here(a)\n", false, Lines{"some_very_long_name_here(", "    a", ")"}},
      {4, "zz(a_long_name_here)\n", false, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto segments = segments_of(c.text);
    LayoutContext context{segments, c.width, false, {}};
    EXPECT_EQ(layout_statement(context, 0, segments.size(), "", c.header), c.lines) << c.text;
  }
}

// The one-line split of phase 1: candidate order and the element lines.
TEST(OneLineSplit, Candidates) {
  struct Case {
    std::uint64_t width;
    const char* line;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // A def line tries its parameters before the annotation's subscript.
      {40, "def f(argument_one, argument_two) -> dict[str, int]:",
       {"def f(", "    argument_one, argument_two", ") -> dict[str, int]:"}},
      // Any other line its rightmost pair first.
      {40, "value = function(argument_number_one)[index_value]",
       {"value = function(argument_number_one)[", "    index_value", "]"}},
      {30, "x = f(alpha_argument, beta_argument,)", {"x = f(", "    alpha_argument,", "    beta_argument,", ")"}},
      {30, "x = [item for item in items_of_list_long]",
       {"x = [", "    item for item in items_of_list_long", "]"}},
      {30, "x = f()", {"x = f()"}},
      {30, "\tx = f(alpha_argument, beta_argument)", {"\tx = f(alpha_argument, beta_argument)"}},
      {30, "async def go(alpha_argument, b): pass", {"async def go(", "    alpha_argument, b", "): pass"}},
  };
  MinorVersion version(12);
  for (const Case& c : cases) {
    auto tokens = tokenize_for_format(std::string(c.line) + "\n");
    ASSERT_TRUE(tokens.has_value()) << c.line;
    auto by_line = tokens_by_line(tokens->tokens);
    EXPECT_EQ(wrap_one_line_statement(c.line, by_line[1], c.width, false).value(), c.lines) << c.line;
  }
}

// The wrapped tables, checked by the interpreter as the standard library is.
TEST(WrapDifferential, Tier312) {
  MinorVersion version(12);
  std::vector<std::string> outputs;
  std::vector<std::pair<std::string_view, std::string_view>> pairs;
  for (const auto* table : {&BRACKETS, &STATEMENTS}) {
    for (const WrapCase& c : *table) pairs.emplace_back(c.input, c.output);
  }
  test::expect_interpreter_accepts(12, "wrap_tables", pairs);
}

}  // namespace
}  // namespace qm
