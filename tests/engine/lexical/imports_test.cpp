// The import bindings: which are read, which count as exported (re-exported,
// named in a string or a type comment, rebound), and the modules whose
// bindings the analysis does not judge at all.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "lexical_support.hpp"

namespace qm {
namespace {

// One import expectation, shared by minors 12, 13 and 14.
struct ImportCase {
  const char* label;
  const char* source;
  const char* imports;  // imports_text: "name:flags", r read, e exported, - neither
};

void PrintTo(const ImportCase& c, std::ostream* out) { *out << c.label; }

// Names appear in report order. A dotted import binds only its first name ("import a.b.c" gives
// a), an alias is reported by its new name ("y as z" gives z), and "x as x" counts as exported. A
// rebinding marks an import exported, not read.
const ImportCase IMPORT_CASES[] = {
    {"read only inside a function", "import os\ndef f():\n    return os.sep\n", "os:r"},
    {"never read", "import os, sys\n", "os:- sys:-"},
    {"rebound in the same scope", "import json\njson = None\n", "json:e"},
    {"conditional import", "try:\n    import json\nexcept ImportError:\n    json = None\n", "json:e"},
    {"imported as itself", "import os as os\nfrom m import x as x, y as z\n", "os:e x:e z:-"},
    {"dotted import binds its first name", "import os.path\nos.getcwd()\nimport a.b.c\n", "os:r a:-"},
    {"named in __all__", "import yaml\n__all__ = ['yaml']\n", "yaml:e"},
    {"named in a docstring", "'''Reads yaml files.'''\nimport yaml\n", "yaml:e"},
    {"named in an f-string part", "import yaml\nprint(f'{0}yaml')\n", "yaml:e"},
    {"named in a type comment", "import yaml\nx = 1  # type: yaml.Node\n", "yaml:e"},
    {"type comment with white space after the hash", "import yaml\nx = 1  #\t  type:yaml\n", "yaml:e"},
    {"a plain comment does not count", "import yaml\n# yaml is loaded lazily\n", "yaml:-"},
    {"a comment with type later on does not count", "import yaml\n# note type: yaml\n", "yaml:-"},
    {"byte strings do not count", "import yaml\nb = b'yaml'\n", "yaml:-"},
    {"a word must match whole", "import os\ns = 'osx cos os_'\n", "os:-"},
    {"punctuation separates words", "import os\ns = 'os.sep'\n", "os:e"},
    {"non-ASCII letters join words", "import os\ns = '\xc3\xa9os'\n", "os:-"},
    {"non-ASCII punctuation separates words", "import os\ns = '\xe2\x80\x94os'\n", "os:e"},
    {"future import yields nothing", "from __future__ import annotations\nimport os\n", "os:-"},
    {"unused in a function", "def f():\n    import os\n", "os:-"},
    {"read past a class body's annotation", "from m import s\nclass C:\n    s: int\n    def f(self, a=s): ...\n",
     "s:r"},
    {"not read past a class body's binding", "from m import s\nclass C:\n    s: int = 1\n    def f(self, a=s): ...\n",
     "s:-"},
    {"used in a function", "def f():\n    import os\n    return os\n", "os:r"},
    {"read in an annotation", "import typing\ndef f(x: typing.Any): pass\n", "typing:r"},
    {"class-level import is not seen from methods",
     "class C:\n    import os\n    def m(self):\n        return os\n", "os:-"},
    {"private import name in a class", "class C:\n    import __priv\n    x = __priv\n", "__priv:r"},
    {"read in a comprehension", "import os\nnames = [os.sep for _ in range(2)]\n", "os:r"},
    {"read from a nested function", "import os\ndef f():\n    def g():\n        return os\n", "os:r"},
    {"shadowed by a parameter", "import os\ndef f(os):\n    return os\n", "os:-"},
};

class Imports : public ::testing::TestWithParam<ImportCase> {};

// Any parse or compile error fails the case before the imports are compared.
TEST_P(Imports, ReadAndExported) {
  const ImportCase& c = GetParam();
  for (unsigned minor : {12u, 13u, 14u}) {
    const test::Analysed a = test::analyse(c.source, minor);
    ASSERT_EQ(a.error, "") << c.label;
    ASSERT_TRUE(a.report.has_value());
    EXPECT_EQ(test::imports_text(*a.report), c.imports) << c.label << " 3." << minor;
  }
}

// Turns each label into a test name by replacing every non-alphanumeric character with an
// underscore, for example "class body's" becomes "class_body_s". The cast to unsigned char keeps
// isalnum defined for the non-ASCII bytes.
INSTANTIATE_TEST_SUITE_P(Lexical, Imports, ::testing::ValuesIn(IMPORT_CASES), [](const auto& info) {
  std::string s = info.param.label;
  for (char& ch : s) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return s;
});

// Looking only for the unread imports in strings and comments changes nothing
// for them; a read import keeps only what the other rules give it.
TEST(Imports, ExportsOfUnreadImportsOnly) {
  std::vector<ImportCase> cases(std::begin(IMPORT_CASES), std::end(IMPORT_CASES));
  // Its empty expectation is never compared with imports_text; this case is checked by the two
  // explicit expectations at the end.
  cases.push_back({"read and named in a string", "import os, sys as sys\nos.sep, sys\ns = 'os sys'\n", ""});
  for (const ImportCase& c : cases) {
    const test::Analysed full = test::analyse(c.source, 12);
    // The second flag makes the analysis look in strings and comments only for unread imports.
    const test::Analysed part = test::analyse(c.source, 12, false, true);
    ASSERT_TRUE(full.report.has_value() && part.report.has_value()) << c.label;
    // Both calls must give the same bindings in the same order with the same read flags.
    ASSERT_EQ(full.report->imports.size(), part.report->imports.size()) << c.label;
    for (std::size_t i = 0; i < full.report->imports.size(); ++i) {
      const ImportUse& f = full.report->imports[i];
      const ImportUse& p = part.report->imports[i];
      EXPECT_EQ(p.name, f.name) << c.label;
      EXPECT_EQ(p.read, f.read) << c.label;
      // Export flags are compared only for unread imports; a read import may lose an export that
      // came from a string alone.
      if (!f.read) {
        EXPECT_EQ(p.exported, f.exported) << c.label << " " << f.name;
      }
    }
  }
  const std::string source = cases.back().source;
  // os is read and named in the string, so the full call marks it exported and the partial call
  // does not. "sys as sys" stays exported in both through the imported-as-itself rule.
  EXPECT_EQ(test::imports_text(*test::analyse(source, 12).report), "os:re sys:re");
  EXPECT_EQ(test::imports_text(*test::analyse(source, 12, false, true).report), "os:r sys:re");
}

TEST(ImportPositions, AliasPositionInCharacters) {
  const test::Analysed a = test::analyse("s = 'é'; import os, \\\n    sys as system\n", 12);
  ASSERT_TRUE(a.report.has_value());
  ASSERT_EQ(a.report->imports.size(), 2u);
  EXPECT_EQ(a.report->imports[0].line, 1u);
  EXPECT_EQ(a.report->imports[0].column, 17u);
  EXPECT_EQ(a.report->imports[1].name, "system");
  EXPECT_EQ(a.report->imports[1].line, 2u);
  EXPECT_EQ(a.report->imports[1].column, 5u);
}

// Constructs that make lexical binding unreliable: the lint road's call gives
// nothing at all for such a module, however far from the construct a name is;
// the resolve-only call still classifies every read.
const char* const UNRELIABLE[] = {
    "import os\nprint(undefined)\neval('1')\n",
    "import os\nprint(undefined)\ndef f[T](x): ...\n",
    "import os\nprint(undefined)\nclass C[T]: pass\n",
    "import os\nprint(undefined)\ntype Alias = int\n",
    "import os\nprint(undefined)\nfrom m import *\n",
    "import os\nprint(undefined)\nx = [locals() for _ in 'a']\n",
    "import os\nprint(undefined)\ndef f(a=vars): pass\n",
    "import os\nprint(undefined)\nf = lambda: globals()\n",
    "import os\nprint(undefined)\n@exec\ndef f(): pass\n",
    "import os\nprint(undefined)\nclass C:\n    def m(self, x: eval = 1): pass\n",
    "import os\nprint(undefined)\nprint(f'{exec}')\n",
    "import os\nprint(undefined)\nmatch y:\n    case E.x if eval:\n        pass\n",
};

// In every source, print is read before undefined, so undefined is the second use in the
// resolve-only report.
TEST(Unreliable, LintCallReportsNothingResolveOnlyClassifies) {
  for (const char* source : UNRELIABLE) {
    for (unsigned minor : {12u, 13u, 14u}) {
      const test::Analysed lint = test::analyse(source, minor, false);
      ASSERT_EQ(lint.error, "") << source;
      ASSERT_TRUE(lint.report.has_value());
      EXPECT_TRUE(lint.report->uses.empty()) << source;
      EXPECT_TRUE(lint.report->imports.empty()) << source;
      const test::Analysed resolve = test::analyse(source, minor, true);
      ASSERT_TRUE(resolve.report.has_value());
      ASSERT_GE(resolve.report->uses.size(), 2u) << source;
      EXPECT_EQ(resolve.report->uses[1].name, "undefined") << source;
      EXPECT_EQ(resolve.report->uses[1].binding_class, "unresolved") << source;
    }
  }
}

// Look-alikes that leave the module reliable.
const char* const RELIABLE[] = {
    "import builtins\nbuiltins.exec('1')\n",
    "exec = 1\nimport os\n",
    "import os\nmatch y:\n    case eval:\n        pass\n",
    "import os\nx = 'eval(1)'\n",
    "from m import star\nimport os\n",
    "import os\ndef f(*, exec=1): pass\n",
};

// Each look-alike still reports its import, which the lint call would drop for an unreliable
// module.
TEST(Unreliable, LookAlikesStayReliable) {
  for (const char* source : RELIABLE) {
    const test::Analysed a = test::analyse(source, 12);
    ASSERT_EQ(a.error, "") << source;
    ASSERT_TRUE(a.report.has_value());
    EXPECT_FALSE(a.report->imports.empty()) << source;
  }
}

// Under resolve-only, the star import binds no name, so os remains neither read nor exported.
TEST(Unreliable, StarImportBindsNothingInResolveOnly) {
  const test::Analysed a = test::analyse("from m import *\nimport os\n", 12, true);
  ASSERT_TRUE(a.report.has_value());
  EXPECT_EQ(test::imports_text(*a.report), "os:-");
}

}  // namespace
}  // namespace qm
