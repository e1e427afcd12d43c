// Type words of values and annotations, and the builtin names a file shadows.
// The words are read back from the suffix rules' messages, so each case runs
// the whole road.

#include <algorithm>

#include "check_support.hpp"
#include "engine/rules/type_words.hpp"
#include "parser/grammar/parse.hpp"
#include "support/grammar_version.hpp"

namespace qm::test {
namespace {

const Settings STRICT = settings_for({"QX203", "QX207"}, "strict");

// The text between `before` and the next ';' of the first finding that starts
// with `prefix`; empty when there is none.
std::string word_in(const std::string& source, std::string_view prefix, std::string_view before) {
  for (const std::string& f : findings(source, STRICT)) {
    if (!f.starts_with(prefix)) continue;
    const std::size_t start = f.find(before) + before.size();
    return f.substr(start, f.find(';', start) - start);
  }
  return "";
}

// The word of `holder = <value>` in a function, with `rest` after the function.
std::string value_word(std::string_view value, std::string_view rest = "") {
  return word_in("def f():\n    holder = " + std::string(value) + "\n" + std::string(rest), "2:5 QX203",
                 "holds a ");
}

// The word of the annotation of the parameter 'holder', with `rest` after the def.
std::string annotation_word(std::string_view annotation, std::string_view rest = "") {
  return word_in("def f(holder: " + std::string(annotation) + "): pass\n" + std::string(rest), "1:7 QX207",
                 "declares type ");
}

TEST(TypeWords, Values) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      // Calls of the builtin names, by the callee's exact id.
      {"sorted(y)", "list"}, {"len(y)", "int"}, {"int(y)", "int"}, {"str(y)", "str"}, {"set(y)", "set"},
      {"bool(y)", "bool"}, {"list(y)", "list"}, {"dict(y)", "dict"}, {"float(y)", "float"},
      {"tuple(y)", "tuple"}, {"bytes(y)", "bytes"}, {"complex(y)", ""}, {"List(y)", ""},
      {"builtins.list(y)", ""}, {"list(y)(z)", ""}, {"frozenset(y)", ""},
      // Signs keep a number's word; nothing else survives them.
      {"-1.5", "float"}, {"-2", "int"}, {"+-2", "int"}, {"-len(y)", "int"}, {"-True", ""}, {"-1j", ""},
      {"-'s'", ""}, {"not y", "bool"}, {"~y", ""}, {"~1", ""},
      // Comparisons: all constants, or only identity and membership.
      {"a == b", ""}, {"a in b", "bool"}, {"a is None", "bool"}, {"a not in b is not c", "bool"},
      {"1 == 2", "bool"}, {"1 < 'a' == None", "bool"}, {"a < b is c", ""}, {"1 < (2)", "bool"},
      {"1 < -2", ""},
      // Displays and comprehensions.
      {"(i for i in y)", ""}, {"[i for i in y]", "list"}, {"{}", "dict"}, {"{1}", "set"}, {"()", "tuple"},
      {"1, 2", "tuple"}, {"[]", "list"}, {"{k: v for k, v in y}", "dict"}, {"{i for i in y}", "set"},
      {"{**y}", "dict"}, {"[*y]", "list"},
      // Constants and strings.
      {"None", ""}, {"...", ""}, {"1j", ""}, {"b''", "bytes"}, {"f'{y}'", "str"}, {"'s'", "str"},
      {"u's' 's'", "str"}, {"rb'x'", "bytes"}, {"0x10", "int"}, {"1e3", "float"}, {"True", "bool"},
      {"False", "bool"},
      // Everything else.
      {"y", ""}, {"y.z", ""}, {"y[0]", ""}, {"y or []", ""}, {"[] if y else {}", ""}, {"lambda: []", ""},
      {"a + b", ""}, {"(yield)", ""}, {"(z := [])", ""},
  };
  for (const auto& [value, word] : cases) EXPECT_EQ(value_word(value), word) << value;
}

TEST(TypeWords, Annotations) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"None", "none"}, {"int", "int"}, {"str", "str"}, {"set", "set"}, {"bool", "bool"}, {"list", "list"},
      {"dict", "dict"}, {"float", "float"}, {"tuple", "tuple"}, {"bytes", "bytes"}, {"complex", "complex"},
      {"len", ""}, {"sorted", ""}, {"List", ""},
      // Subscripts keep only the container words.
      {"list[int]", "list"}, {"dict[str, int]", "dict"}, {"tuple[int, ...]", "tuple"}, {"set[int]", "set"},
      {"list[int][0]", "list"}, {"int[0]", ""}, {"None[int]", ""}, {"List[int]", ""},
      {"Optional[int]", ""}, {"typing.List", ""}, {"typing.List[int]", ""},
      // String annotations, unions and other forms.
      {"'list'", ""}, {"'None'", ""}, {"int | None", ""}, {"...", ""}, {"list()", ""}, {"True", ""},
  };
  for (const auto& [annotation, word] : cases) EXPECT_EQ(annotation_word(annotation), word) << annotation;
}

TEST(TypeWords, ShadowedBuiltins) {
  struct Case {
    std::string_view value_or_annotation;
    std::string_view rest;
    std::string_view value_word;
    std::string_view annotation_word;
  };
  const Case cases[] = {
      {"list", "list = []\n", "", ""},
      {"list", "def g():\n    list = 1\n", "", ""},  // anywhere in the file
      {"list", "try:\n    pass\nexcept E as list:\n    pass\n", "list", "list"},
      {"list", "List = 1\n", "list", "list"},
      {"dict", "list = []\n", "dict", "dict"},  // only the name bound
      {"str", "def g(str): pass\n", "", ""},
      {"dict", "import json as dict\n", "", ""},
      {"bytes", "class bytes: pass\n", "", ""},
      {"int", "from m import int\n", "", ""},
      {"int", "from m import len as int\n", "", ""},
      {"len", "from m import len as n\n", "int", ""},  // len is no annotation word
      {"sorted", "import sorted.x\n", "", ""},
      {"set", "for set in y: pass\n", "", ""},
      {"tuple", "del tuple\n", "", ""},
      {"float", "g = lambda *float: 0\n", "", ""},
      {"bool", "def g():\n    global bool\n", "bool", "bool"},
      {"bool", "match p:\n    case [bool, *x]: pass\n", "bool", "bool"},
      {"bool", "type Alias[bool] = int\n", "bool", "bool"},
      {"list[int]", "def g(list): pass\n", "", ""},  // a subscript's value is looked up the same way
  };
  for (const Case& c : cases) {
    if (!c.value_or_annotation.ends_with(']')) {
      EXPECT_EQ(value_word(std::string(c.value_or_annotation) + "(y)", c.rest), c.value_word)
          << c.value_or_annotation << " with " << c.rest;
    }
    EXPECT_EQ(annotation_word(c.value_or_annotation, c.rest), c.annotation_word)
        << c.value_or_annotation << " with " << c.rest;
  }
}

TEST(TypeWords, BuiltinTypeNames) {
  for (std::string_view name :
       {"int", "len", "str", "set", "bool", "list", "dict", "float", "tuple", "bytes", "sorted", "complex"})
    EXPECT_TRUE(is_builtin_type_name(name)) << name;
  for (std::string_view name : {"", "in", "List", "Int", "builtins.list", "lists", "sortedx", "complex ",
                                "frozenset", "range", "object", "type"})
    EXPECT_FALSE(is_builtin_type_name(name)) << name;
}

TEST(TypeWords, CollectBuiltinShadows) {
  struct Case {
    std::string_view source;
    std::vector<std::string_view> names;
  };
  const std::vector<Case> cases = {
      {"list = []\nInt = 1\nx = str(len)\n", {"list"}},
      {"def f():\n    def g():\n        dict = {}\n", {"dict"}},
      {"def int(): pass\nasync def str(): pass\nclass bytes: pass\n", {"bytes", "int", "str"}},
      {"import sorted.x, json as dict\nfrom m import len, tuple as t, x as float\n",
       {"dict", "float", "len", "sorted"}},
      {"def f(set, /, list, *int, bool, **dict): pass\nlambda len, *str, float=1, **bytes: 0\n",
       {"bool", "bytes", "dict", "float", "int", "len", "list", "set", "str"}},
      // Store and Del contexts wherever they stand.
      {"for int in y: pass\ndel str\n[0 for len in y]\nwith a as (bool, [float]): pass\n", {"bool", "float",
                                                                                           "int", "len",
                                                                                           "str"}},
      {"complex += 1\nsorted: int = 1\n*list, x = y\ntype set = int\nx.dict = 1\ny[0] = 2\n",
       {"complex", "list", "set", "sorted"}},
      // Nested expressions: f-strings, decorators, defaults, keywords, guards, subjects, slices.
      {"f'{(int := 1)}'\n@(lambda str: str)\ndef g(a=(len := 1)) -> (set := 1): pass\n",
       {"int", "len", "set", "str"}},
      {"class C(metaclass=(list := M)): pass\nmatch (tuple := p):\n    case _ if (bytes := 1): pass\n"
       "x[(dict := 1):]\n[0 for a in b if (sorted := a)]\n",
       {"bytes", "dict", "list", "sorted", "tuple"}},
      // Names that bind nothing here.
      {"try:\n    pass\nexcept E as list:\n    pass\n", {}},
      {"match p:\n    case [int, *list]: pass\n    case {'k': bytes, **dict}: pass\n    case str() as float: "
       "pass\n",
       {}},
      {"def f[int, *tuple, **dict](): pass\nclass C[str]: pass\ntype A[bool] = bool\n", {}},
      {"def f():\n    global list\n    def g():\n        nonlocal dict\n", {}},
  };
  for (const Case& c : cases) {
    auto parsed = parse_module_body(c.source);
    ASSERT_TRUE(parsed.has_value()) << c.source;
    const BuiltinShadows shadows = collect_builtin_shadows(parsed->body);
    std::vector<std::string_view> got(shadows.begin(), shadows.end());
    std::ranges::sort(got);
    EXPECT_EQ(got, c.names) << c.source;
  }
}

// A group that runs after every other and notes whether the shadow set was built.
bool shadows_built = false;
void note_shadows(RuleContext& context) { shadows_built = context.builtin_shadows.has_value(); }

TEST(TypeWords, ShadowSetBuiltOnlyWhenAsked) {
  std::vector<RuleGroup> groups(RULE_GROUPS.begin(), RULE_GROUPS.end());
  groups.push_back(RuleGroup{"note", &note_shadows});
  struct Case {
    std::string_view source;
    std::string_view profile;
    bool built;
  };
  const Case cases[] = {
      {"def f(a: int) -> list:\n    x = len(a)\n", "standard", false},
      {"def f():\n    x = len(a)\n", "strict", true},
      {"def f(a: int): pass\n", "strict", true},
      {"def f(a: Thing) -> 'int':\n    x = compute(a)\n    y = []\n", "strict", false},
  };
  for (const Case& c : cases) {
    shadows_built = !c.built;
    const CheckResult r = check_file_rules_with("t.py", c.source, settings_for({"QX"}, std::string(c.profile)),
                                                groups);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(shadows_built, c.built) << c.profile << ": " << c.source;
  }
}

}  // namespace
}  // namespace qm::test
