// The docstring model (text, lines, sections, documentable parameters) and
// QX301, QX302.

#include "check_support.hpp"
#include "engine/rules/docstring_model.hpp"
#include "engine/source/newlines.hpp"
#include "engine/rules/rule_groups.hpp"
#include "parser/ast/scope_search.hpp"
#include "parser/grammar/parse.hpp"

namespace qm::test {
namespace {

// Parses a case's source and records a test failure when parsing fails.
Module parse_source(std::string_view source) {
  auto parsed = parse_module_body(source);
  EXPECT_TRUE(parsed.has_value());
  return std::move(*parsed);
}

// Every case that uses this starts with an expression statement, whose value is returned.
const Expr &first_value(const Module &m) {
  return *m.body[0]->as<ast::ExprStmt>().value;
}

// docstring_text gives the decoded text of a string literal. It applies escapes unless the literal
// is raw and joins implicitly concatenated parts. Escaped line ends are kept as they are. Bytes,
// f-strings, numbers and names give no text.
TEST(DocstringModel, Text) {
  struct Case {
    std::string_view source;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {"'abc'\n", "abc"},
      {"u'''a\\tb'''\n", "a\tb"},
      {"r'a\\tb'\n", "a\\tb"},
      {"'a' \"b\"\n", "ab"},
      {"'\\ud800x'\n", "\xEF\xBF\xBDx"}, // a lone surrogate becomes U+FFFD
      {"'\\U0001F600'\n", "\xF0\x9F\x98\x80"},
      {"'a\\r\\nb'\n", "a\r\nb"}, // line ends untouched
      {"b'abc'\n", std::nullopt},
      {"f'abc'\n", std::nullopt},
      {"12\n", std::nullopt},
      {"name\n", std::nullopt},
  };
  for (const Case &c : cases) {
    const Module m = parse_source(c.source);
    EXPECT_EQ(docstring_text(first_value(m)), c.text) << c.source;
  }
}

TEST(DocstringModel, LinesSpacesAndNewlines) {
  // A lone CR and a CRLF each become one LF, so "\r\r\n" gives two LFs and a trailing "\r" gives a
  // trailing LF.
  EXPECT_EQ(normalize_newlines("a\r\nb\rc"), "a\nb\nc");
  EXPECT_EQ(normalize_newlines("a\r\r\nb\n\r"), "a\n\nb\n\n");
  EXPECT_EQ(docstring_lines("a\nb\nc"),
            (std::vector<std::string_view>{"a", "b", "c"}));
  // A trailing LF leaves an empty last line, and an empty text still gives one empty line.
  EXPECT_EQ(docstring_lines("a\n"), (std::vector<std::string_view>{"a", ""}));
  EXPECT_EQ(docstring_lines(""), (std::vector<std::string_view>{""}));
  // Indentation is counted in characters, with a tab as one: a tab and two spaces give 3.
  EXPECT_EQ(indentation_width("\t  x"), 3u);
  EXPECT_EQ(indentation_width("   "), 3u);
  EXPECT_EQ(indentation_width(""), 0u);
  EXPECT_EQ(indentation_width("\xE3\x80\x80x"), 1u); // U+3000 is one character
  // Python's notion of whitespace is used, including the 0x1C–0x1F separators and U+3000, while
  // U+200B is kept.
  EXPECT_EQ(strip_python_space("\x1C\x1F"
                               "Args:\xE3\x80\x80"),
            "Args:");
  EXPECT_EQ(strip_python_space("\xE2\x80\x8B"
                               "a"),
            "\xE2\x80\x8B"
            "a"); // U+200B is no space
  // Pins the size of the space set: 29 code points below 0x3100.
  int count = 0;
  for (char32_t c = 0; c < 0x3100; ++c)
    count += is_python_space(c);
  EXPECT_EQ(count, 29);
  EXPECT_TRUE(is_python_space(0x1C));
  EXPECT_FALSE(is_python_space(0x200B));
}

// parse_docstring_sections maps each recognised header to its zero-based line. A header is "Name:"
// or a bare "Name" followed by a line of at least three dashes, with surrounding spaces allowed.
// "--", "- - -" and a header with no next line do not count. Matching is case-exact, so "args:",
// "Args :" and "RETURNS:" are rejected. "Arguments" and "Parameters" are both reported as "Args".
TEST(DocstringModel, Sections) {
  struct Case {
    std::string_view text;
    DocstringSections expected;
  };
  const std::vector<Case> cases = {
      {"S.\n\nReturns\n-------\n", {{"Returns", 2}}},
      {"S.\nReturns\n--\n", {}},
      {"S.\nReturns\n- - -\n", {}},
      {"S.\nReturns", {}},
      {"S.\n        Returns:    \n", {{"Returns", 1}}},
      {"a\nb\nc\nArgs:\nd\ne\nf\ng\nh\nParameters\n----------\n",
       {{"Args", 3}}},
      {"Raises\n------\nRaises:\n", {{"Raises", 2}}},
      {"\x1C\x1F"
       "Args:\xE3\x80\x80\n",
       {{"Args", 0}}},
      {"Args\nArguments\nargs:\nArgs :\nRETURNS:\n", {}},
      {"Arguments:\nParameters:\nYields:\nYields\n---\nWarnings\n---\nWarnings:"
       "\n",
       {{"Args", 0}, {"Yields", 2}, {"Warnings", 5}}},
      {"Parameters\n   ----   \n", {{"Args", 0}}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(parse_docstring_sections(c.text), c.expected) << c.text;
}

// args_entry_name reads the name at the start of an entry. The name is an ASCII identifier with up
// to two leading stars, which are dropped, and it ends at the text's end, a colon, a parenthesis
// or whitespace. "None" is accepted. Comma lists, three stars, a leading digit and non-ASCII names
// give none.
TEST(DocstringModel, ArgsEntryPattern) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> name;
  };
  const std::vector<Case> cases = {
      {"x (int): The value.", "x"},
      {"x : int", "x"},
      {"x: The value.", "x"},
      {"x", "x"},
      {"*args: more", "args"},
      {"**kwargs", "kwargs"},
      {"None: nothing", "None"},
      {"x, y: two", {}},
      {"x -- the value", {}},
      {"***x: three", {}},
      {"\xC3\xA9t\xC3\xA9: v", {}},
      {"x\xE3\x80\x80:", "x"},
      {"x\x1C:", {}}, // U+001C is no White_Space
      {"_1(", "_1"},
      {"1x:", {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(args_entry_name(c.text), c.name) << c.text;
}

// Inside a class, the first named parameter is dropped unless the def is a @staticmethod; star
// parameters lose their stars. "p" is dropped in the positional-only case, but a leading *args is
// not dropped.
TEST(DocstringModel, ParameterNames) {
  struct Case {
    std::string_view source;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"class C:\n    def f(self, a, *rest, b, **options): pass\n",
       {"a", "rest", "b", "options"}},
      {"class C:\n    @staticmethod\n    def f(self, a, *rest, b, **options): "
       "pass\n",
       {"self", "a", "rest", "b", "options"}},
      {"def f(self, a, *rest, b, **options): pass\n",
       {"self", "a", "rest", "b", "options"}},
      {"class C:\n    def f(*args, **kwargs): pass\n", {"args", "kwargs"}},
      {"class C:\n    def f(p, /, q=1, *, r=2): pass\n", {"q", "r"}},
      {"def f(p, /, q, *, r): pass\n", {"p", "q", "r"}},
  };
  for (const Case &c : cases) {
    const Module m = parse_source(c.source);
    const Stmt *s = m.body[0];
    bool in_class = false;
    // For a class case, the def under test is the class's first statement.
    if (auto *cls = s->get_if<ast::ClassDef>()) {
      s = cls->body[0];
      in_class = true;
    }
    EXPECT_EQ(parameter_names(*s, in_class), c.names) << c.source;
  }
  const Module other = parse_source("x = 1\n");
  // Any statement other than a def throws InternalFailure.
  EXPECT_THROW(parameter_names(*other.body[0], false), InternalFailure);
}

// WrittenInBody counts a yield anywhere in the def's own statements and expressions, including
// except clauses, match guards and nested loops, if and with blocks. It does not count yields
// inside a nested def, class or lambda, or in a nested def's decorator.
TEST(DocstringModel, BodyYields) {
  struct Case {
    std::string_view source;
    bool yields;
  };
  const std::vector<Case> cases = {
      {"def f():\n    yield\n", true},
      {"def f():\n    x = yield from g()\n", true},
      {"def f():\n    for x in y:\n        if x:\n            print((yield "
       "x))\n",
       true},
      {"def f():\n    try:\n        pass\n    except (yield):\n        pass\n",
       true},
      {"def f():\n    match x:\n        case 1 if (yield):\n            pass\n",
       true},
      {"def f():\n    with a as b:\n        while c:\n            return "
       "(yield)\n",
       true},
      {"def f():\n    def g():\n        yield\n", false},
      {"def f():\n    class C:\n        x = [(yield)]\n", false},
      {"def f():\n    h = lambda: (yield)\n", false},
      {"def f():\n    @d((yield))\n    def g(): pass\n", false},
      {"def f():\n    return 1\n", false},
  };
  for (const Case &c : cases) {
    const Module m = parse_source(c.source);
    EXPECT_EQ(body_yields(m.body[0]->as<ast::FunctionDef>().body,
                          ScopeReach::WrittenInBody),
              c.yields)
        << c.source;
  }
}

std::string missing(std::string_view kind, std::string_view name) {
  return "QX301 Missing docstring in " + std::string(kind) + " '" +
         std::string(name) + "'.";
}

// Findings point at the defined name, e.g. "class C" gives column 7 and "async def f" gives column
// 11. A module needs a plain or raw string as its first statement; an empty or comment-only file
// needs nothing. A body of only "...", pass or comments is exempt, and so are defs under
// @overload, @typing.overload or @overload(). Private names and __init__ are not exempt. The
// results are the same in both profiles.
TEST(MissingDocstrings, Table) {
  const std::string module = "1:1 QX301 Missing docstring in module.";
  for (std::string_view profile : {"standard", "strict"}) {
    expect_findings(
        {
            {"", {}},
            {"# only a comment\n", {}},
            {"import os\n'late'\n", {module}},
            {"'''Doc.'''\n", {}},
            {"r'Doc.'\n", {}},
            {"b'Doc.'\n", {module}},
            {"f'Doc.'\n", {module}},
            {"'Doc.'\nclass C:\n    f'x'\n", {"2:7 " + missing("class", "C")}},
            {"'Doc.'\nclass C:\n    'C.'\n    class D:\n        pass\n",
             {"4:11 " + missing("class", "D")}},
            {"'Doc.'\n@dec\nclass _C: pass\n",
             {"3:7 " + missing("class", "_C")}},
            {"'Doc.'\ndef f(): ...\ndef g(): pass\ndef h():\n    # note\n    "
             "pass\n",
             {}},
            {"'Doc.'\ndef f():\n    pass\n    return 1\n",
             {"2:5 " + missing("function", "f")}},
            {"'Doc.'\n@overload\ndef f(x): return 1\n@typing.overload\ndef "
             "f(x): return 1\n"
             "@overload()\ndef f(x): return 1\n@ov\ndef f(x): return 1\n",
             {"9:5 " + missing("function", "f")}},
            {"'Doc.'\nclass C:\n    'C.'\n    def __init__(self): x = 1\n    "
             "@property\n    def _p(self): "
             "return 1\n",
             {"4:9 " + missing("function", "__init__"),
              "6:9 " + missing("function", "_p")}},
            {"'Doc.'\nasync def f():\n    def inner(): return 1\n    return "
             "inner\n",
             {"2:11 " + missing("function", "f"),
              "3:9 " + missing("function", "inner")}},
            {"'Doc.'\ndef f(): return 1  # noqa: QX301\n", {}},
        },
        settings_for({"QX301"}, std::string(profile)));
  }
  // With only QX302 selected, a module without a docstring gives nothing, since the
  // missing-docstring finding belongs to QX301.
  expect_findings({{"import os\n", {}}}, settings_for({"QX302"}));
}

std::string section(std::string_view name, std::string_view word) {
  return "QX302 Docstring of '" + std::string(name) + "' has no " +
         std::string(word) + ".";
}

// QX302 skips defs without a docstring. Headers are still found after escaped CRLFs and tabs. A
// Returns section is needed unless the def's own body yields, in which case Yields stands in.
// Raises does not stand in for Returns. A method's first parameter needs no Args entry. __init__
// needs Args but not Returns, and class docstrings are not checked.
TEST(DocstringSections, Table) {
  const std::vector<RuleCase> common = {
      {"def f():\n    \"\"\"Do.\n\n    Returns:\n        x\n    \"\"\"\n", {}},
      {"def f():\n    pass\n", {}}, // no docstring: QX301's business
      {"def f():\n    '''Do.\n\n    Returns\n    -------\n    int\n    '''\n",
       {}},
      {"def f():\n    'Do.\\r\\n\\r\\nReturns:\\r\\n  x'\n", {}},
      {"def f():\n\t'Do.\\n\\n\\tReturns:\\n\\t\\tx'\n", {}},
      {"def f():\n    'Do.\\n\\nReturns\\n--'\n",
       {"1:5 " + section("f", "Returns section")}},
      {"def f():\n    'Do.\\n\\nYields:\\n  x'\n    yield 1\n", {}},
      {"def f():\n    'Do.\\n\\nYields:\\n  x'\n    def g():\n        yield "
       "1\n",
       {"1:5 " + section("f", "Returns section")}},
      {"def f():\n    'Do.\\n\\nYields:\\n  x'\n    g = lambda: (yield)\n",
       {"1:5 " + section("f", "Returns section")}},
      {"class C:\n    def __init__(self, a):\n        'Make.'\n",
       {"2:9 " + section("__init__", "Args section")}},
      {"class C:\n    def m(self):\n        'Do.'\n",
       {"2:9 " + section("m", "Returns section")}},
      {"class C:\n    @staticmethod\n    def m(self):\n        "
       "'Do.\\n\\nReturns:\\n  x'\n",
       {"3:9 " + section("m", "Args section")}},
      {"def f(a, b):\n    'Do.\\n\\nArgs:\\n  a: x\\n\\nReturns:\\n  y'\n", {}},
      {"def f(*, a):\n    'Do.\\n\\nArguments:\\n  a: x\\n\\nReturns:\\n  y'\n",
       {}},
      {"def f(a):\n    'Do.\\n\\nParameters\\n----------\\na : "
       "int\\n\\nReturns\\n-------\\nint'\n",
       {}},
      {"def f():\n    '''Do.\n\n    Raises:\n        E\n    '''\n    raise E\n",
       {"1:5 " + section("f", "Returns section")}},
      {"def f(a, b) -> None:  # noqa: QX302\n    ' '\n", {}},
      {"'''Doc.'''\nclass C:\n    'C.'\n", {}},
  };
  expect_findings(common, settings_for({"QX302"}));
  // The docstring holds only whitespace, so the summary line is missing too. The findings follow
  // the byte order of their messages: 'A' < 'R' < 'W' < 's'.
  const std::string_view empty_doc = "def f(a, b):\n    '   \\n\\t\\r\\n '\n";
  expect_findings({{empty_doc,
                    {"1:5 " + section("f", "Args section"),
                     "1:5 " + section("f", "Returns section"),
                     "1:5 " + section("f", "summary line")}}},
                  settings_for({"QX302"}));
  // The strict profile also requires a Warnings section, in either the colon form or the dashed
  // form.
  expect_findings(
      {{empty_doc,
        {"1:5 " + section("f", "Args section"),
         "1:5 " + section("f", "Returns section"),
         "1:5 " + section("f", "Warnings section"),
         "1:5 " + section("f", "summary line")}},
       {"def f():\n    'Do.\\n\\nReturns:\\n  x\\n\\nWarnings:\\n  y'\n", {}},
       {"def f():\n    'Do.\\n\\nReturns:\\n  x\\n\\nWarnings\\n---\\n  y'\n",
        {}},
       {"def f():\n    'Do.\\n\\nReturns:\\n  x'\n",
        {"1:5 " + section("f", "Warnings section")}},
       {"def f():  # noqa: QX302\n    'Do.'\n", {}}},
      settings_for({"QX302"}, "strict"));
  // Under the strict profile, QX301 is satisfied by the module and function docstrings.
  expect_findings({{"'M.'\ndef f():\n    'Do.'\n", {}}},
                  settings_for({"QX301"}, "strict"));
}

} // namespace
} // namespace qm::test
