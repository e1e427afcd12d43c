// QX303: the arguments section against the def's parameters.

#include "check_support.hpp"
#include "../../work_growth.hpp"

namespace qm::test {
namespace {

std::string undescribed(std::string_view def, std::string_view p,
                        std::string_view at = "1:5") {
  return std::string(at) + " QX303 Docstring of '" + std::string(def) +
         "' does not describe parameter '" + std::string(p) + "'.";
}
std::string unknown(std::string_view def, std::string_view p,
                    std::string_view at = "1:5") {
  return std::string(at) + " QX303 Docstring of '" + std::string(def) +
         "' describes unknown parameter '" + std::string(p) + "'.";
}

TEST(DocumentedArguments, Table) {
  const std::vector<RuleCase> cases = {
      // Google style with a continuation line deeper than the entries.
      {"def f(x, y):\n    \"\"\"Do.\n\n    Args:\n        x (int): The x.\n    "
       "    y: The y.\n"
       "            more about y\n    \"\"\"\n",
       {}},
      // The continuation at the entries' indentation is read as an entry.
      {"def f(x, y):\n    \"\"\"Do.\n\n    Args:\n        x: The x.\n        "
       "y: The y.\n        more: text\n"
       "        and so on\n    \"\"\"\n",
       {unknown("f", "more")}},
      // NumPy style.
      {"def f(x):\n    \"\"\"Do.\n\n    Parameters\n    ----------\n    x : "
       "int\n        The x.\n    \"\"\"\n",
       {}},
      {"def f(x):\n    \"\"\"Do.\n\n    Parameters\n    ----------\n    y : "
       "int\n    \"\"\"\n",
       {unknown("f", "y"), undescribed("f", "x")}},
      // A dashed line under "Args:" counts as an underline.
      {"def f(x):\n    \"\"\"Do.\n\n    Args:\n    ----\n    x: int\n    "
       "\"\"\"\n",
       {}},
      // Another header ends the section, at any indentation.
      {"def f(x):\n    \"\"\"Do.\n\n    Args:\n        x: The x.\n        "
       "Returns:\n        y: no\n    \"\"\"\n",
       {}},
      // A blank line does not end the section; a line between threshold and
      // entries names nothing.
      {"def f(x, y):\n    \"\"\"Do.\n\n    Args:\n        x: The x.\n\n      "
       "z: odd\n        y: The y.\n"
       "    \"\"\"\n",
       {}},
      {"def f(x, y):\n    \"\"\"Do.\n\n    Args:\n        x: The x.\n    y: "
       "ends the section\n    \"\"\"\n",
       {undescribed("f", "y")}},
      {"def f(x, y):\n    \"\"\"Do.\n\n    Args:\n\n    \"\"\"\n",
       {undescribed("f", "x"), undescribed("f", "y")}},
      {"def f():\n    \"\"\"Do.\n\n    Args:\n    \"\"\"\n", {}},
      {"def f():\n    'No section.'\n", {}},
      {"def f(x):\n    pass\n", {}},
      // self is implicit in a method; staticmethod keeps it.
      {"class C:\n    def m(self, a):\n        \"\"\"Do.\n\n        Args:\n    "
       "        self: me\n            a: A.\n"
       "        \"\"\"\n",
       {unknown("m", "self", "2:9")}},
      {"class C:\n    @staticmethod\n    def m(self, a):\n        "
       "\"\"\"Do.\n\n        Args:\n            a: A.\n"
       "        \"\"\"\n",
       {undescribed("m", "self", "3:9")}},
      // Stars, defaults, keyword-only and positional-only parameters.
      {"def f(p, /, q=1, *args, r, s=2, **kwargs):\n    \"\"\"Do.\n\n    "
       "Args:\n        p: P.\n        q: Q.\n"
       "        *args: more.\n        r (int): R.\n        s : S.\n        "
       "**kwargs\n    \"\"\"\n",
       {}},
      {"def f(x):\n    \"\"\"Do.\n\n    Args:\n        None: nothing\n        "
       "x, y: two\n        ***x: three\n"
       "    \"\"\"\n",
       {undescribed("f", "x")}},
      {"def f(\xC3\xA9):\n    \"\"\"Do.\n\n    Args:\n        \xC3\xA9: e.\n   "
       " \"\"\"\n",
       {undescribed("f", "\xC3\xA9")}},
      {"def f():\n    \"\"\"Do.\n\n    Args:\n        z: Z.\n        z: "
       "again.\n    \"\"\"\n",
       {unknown("f", "z"), unknown("f", "z")}},
      // Tabs count one each; CRLF inside the text; escapes and raw strings.
      {"def f(x):\n\t'Do.\\r\\n\\r\\n\\tArgs:\\r\\n\\t\\tx: X.\\r\\n'\n", {}},
      {"def f(x):\n    r'''Do.\n\n    Args:\n        x: \\n X.\n    '''\n", {}},
      // The first "Args" header wins; the later "Parameters" is no other
      // header, it ends the section by
      // its indentation.
      {"def f(x):\n    \"\"\"Do.\n\n    Args:\n        x: X.\n\n    "
       "Parameters\n    ----------\n    y : int\n"
       "    \"\"\"\n",
       {}},
      {"async def f(x):\n    \"\"\"Do.\n\n    Arguments:\n        y: Y.\n    "
       "\"\"\"  # noqa: QX303\n",
       {unknown("f", "y", "1:11"),
        undescribed("f", "x", "1:11")}}, // the comment is not on the def's line
      {"def f(x):  # noqa: QX303\n    \"\"\"Do.\n\n    Arguments:\n        y: "
       "Y.\n    \"\"\"\n",
       {}},
      // Many parameters, documented out of order with gaps and repeats (the
      // road sorts the findings by their messages).
      {"def f(a, b, c, d, e, g, h, i, j, k):\n    \"\"\"Do.\n\n    Args:\n"
       "        k: K.\n        z: Z.\n        a: A.\n        y: Y.\n        z: Z.\n"
       "        c: C.\n        b: B.\n        j: J.\n        h: H.\n        e: E.\n"
       "    \"\"\"\n",
       {unknown("f", "y"), unknown("f", "z"), unknown("f", "z"),
        undescribed("f", "d"), undescribed("f", "g"), undescribed("f", "i")}},
  };
  for (std::string_view profile : {"standard", "strict"}) {
    expect_findings(cases, settings_for({"QX303"}, std::string(profile)));
  }
  expect_findings(
      {{"def f(x):\n    \"\"\"Do.\n\n    Args:\n        y: Y.\n\n    "
        "Returns:\n        z\n\n    Warnings:\n        w\n    \"\"\"\n",
        {}}},
      settings_for({"QX302", "QX5"}, "strict"));
}

// A def whose n parameters are all described costs work linear in n.
TEST(DocumentedArguments, LinearInTheParameters) {
  const auto work = [](std::size_t n) {
    std::string s = "def f(";
    for (std::size_t i = 0; i < n; ++i) s += "p" + std::to_string(i) + ", ";
    s += "):\n    \"\"\"Do.\n\n    Args:\n";
    for (std::size_t i = 0; i < n; ++i) s += "        p" + std::to_string(i) + ": P.\n";
    s += "    \"\"\"\n";
    return work_of([&] { EXPECT_EQ(findings(s, settings_for({"QX303"})), std::vector<std::string>{}); });
  };
  EXPECT_EQ(work_growth_problems(work(2500), work(10000), {"rule group steps"}), "");
}

} // namespace
} // namespace qm::test
