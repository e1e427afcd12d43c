// Line length (QX101), function and main-block sizes (QX501, QX502, QX503) and
// module code (QX504).

#include "check_support.hpp"

namespace qm::test {
namespace {

// Repeats line count times, ending each copy with an LF.
std::string lines_of(std::string_view line, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += line;
    out += '\n';
  }
  return out;
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Length is counted in characters, without the line end. "x = '" plus 74 letters plus "'" is 80
// characters, reported at column 80. With 73 letters and a CRLF the line is 79 and passes. "#\t"
// plus 80 three-byte characters is 82 characters.
TEST(LineLength, Table) {
  const Settings s = settings_for({"QX101"});
  EXPECT_EQ(findings("x = '" + repeat("a", 74) + "'\n", s),
            std::vector<std::string>{"1:80 QX101 Line has 80 characters; limit is 79."});
  EXPECT_EQ(findings("x = '" + repeat("a", 73) + "'\r\n", s), std::vector<std::string>{});
  EXPECT_EQ(findings("# " + repeat("\xC3\xA9", 60) + "\n", s), std::vector<std::string>{});
  EXPECT_EQ(findings("#\t" + repeat("\xE2\x82\xAC", 80) + "\r\nx = 1\r\n", s),
            std::vector<std::string>{"1:80 QX101 Line has 82 characters; limit is 79."});
  // A limit of 0 flags every non-empty line at column 1. The empty second line is skipped, and the
  // last line counts without a line end.
  Settings zero = s;
  zero.line_length = 0;
  EXPECT_EQ(findings("x = 1\n\ny = 2", zero),
            (std::vector<std::string>{"1:1 QX101 Line has 5 characters; limit is 0.",
                                      "3:1 QX101 Line has 5 characters; limit is 0."}));
}

// "QX5" selects both size codes. def(n) spans n lines: the header plus n−1 pass lines. 45 is above
// the preferred 40 and gives QX501. 51 is above the limit 50 and gives only QX502. Decorators and
// blank lines count, so "@deco", a blank line and 40 lines make 42, reported at the name.
TEST(FunctionSizes, Table) {
  const Settings s = settings_for({"QX5"});
  auto def = [](int body_lines) { return "def f():\n" + lines_of("    pass", body_lines - 1); };
  EXPECT_EQ(findings(def(45), s),
            std::vector<std::string>{"1:5 QX501 Function 'f' spans 45 lines; preferred 40."});
  EXPECT_EQ(findings(def(51), s),
            std::vector<std::string>{"1:5 QX502 Function 'f' spans 51 lines; limit 50."});
  EXPECT_EQ(findings(def(40), s), std::vector<std::string>{});
  EXPECT_EQ(findings("@deco\n\n" + def(40), s),
            std::vector<std::string>{"3:5 QX501 Function 'f' spans 42 lines; preferred 40."});
  EXPECT_EQ(findings("class C:\n    async def m(self):\n" + lines_of("        pass", 41), s),
            std::vector<std::string>{"2:15 QX501 Function 'm' spans 42 lines; preferred 40."});
  // A preferred size above the limit does not hide the limit: 55 lines still give QX502.
  Settings swapped = s;
  swapped.function_preferred_lines = 60;
  EXPECT_EQ(findings(def(55), swapped),
            std::vector<std::string>{"1:5 QX502 Function 'f' spans 55 lines; limit 50."});
}

TEST(MainBlockSize, Table) {
  const Settings s = settings_for({"QX503"});
  const std::string head = "if __name__ == '__main__':\n";
  EXPECT_EQ(findings(lines_of("x = 1", 199) + head + lines_of("    pass", 100), s),
            std::vector<std::string>{"200:1 QX503 The main block spans 101 lines; limit 100."});
  EXPECT_EQ(findings(head + lines_of("    pass", 99), s), std::vector<std::string>{});
  EXPECT_EQ(findings("if \"__main__\" == __name__:\n" + lines_of("    pass", 100) + head +
                         "    pass\nelse:\n" + lines_of("    pass", 99),
                     s),
            (std::vector<std::string>{"1:1 QX503 The main block spans 101 lines; limit 100.",
                                      "102:1 QX503 The main block spans 102 lines; limit 100."}));
  // An extra condition, "!=", a bytes or f-string literal, or an attribute in place of __name__
  // each make the if a non-main block.
  for (std::string_view h :
       {"if __name__ == '__main__' and x:\n", "if __name__ != '__main__':\n", "if __name__ == b'__main__':\n",
        "if sys.__name__ == '__main__':\n", "if __name__ == f'__main__':\n"}) {
    EXPECT_EQ(findings(std::string(h) + lines_of("    pass", 101), s), std::vector<std::string>{}) << h;
  }
  // Implicitly concatenated parts that join to "__main__" are recognised, so one finding appears.
  EXPECT_EQ(findings("if __name__ == '__ma' 'in__':\n" + lines_of("    pass", 101), s).size(), 1u);
}

// QX504 allows a docstring, imports, "...", pass, type aliases, defs and classes (even with calls
// in decorators, defaults, bases or class bodies), the main block, literal assignments, a bare
// literal, TYPE_CHECKING blocks and a try that only imports and binds on ImportError. The first
// offending statement gives the file's only finding: calls, lambdas, f-strings, +=, loops, del,
// assert, global, other ifs, except*, match and comprehensions. Upper-case and dunder names bound
// to calls pass here, while "logger" does not.
TEST(ModuleCode, Table) {
  const std::string qx504 =
      " QX504 Module runs code at import time; move it into functions called from the main block.";
  expect_findings(
      {
          {"\"\"\"Doc.\"\"\"\nimport os\nfrom a import b\n...\npass\ntype T = int\n@deco(run())\ndef "
           "f(x=g()):\n"
           "    run()\nclass C(base()):\n    run()\nif __name__ == '__main__':\n    main()\n",
           {}},
          {"MAX_RETRIES = compute()\n__version__ = get_version()\nlogger = logging.getLogger(__name__)\n",
           {"3:1" + qx504}},
          {"x = 1\nnames = ['a', 'b']\nx: int = 1\nx: int\na, b = 1, 2\nobj.attr: int = 1\n", {}},
          {"a, b = f()\n", {"1:1" + qx504}},
          {"handler = lambda: run()\n", {"1:1" + qx504}},
          {"handler = lambda x=g(): 1\n", {"1:1" + qx504}},
          {"print('hi')\n", {"1:1" + qx504}},
          {"f'{x}'\n", {"1:1" + qx504}},
          {"42\n", {}},
          {"try:\n    import fast_json\nexcept ImportError:\n    fast_json = None\n", {}},
          {"try:\n    import fast_json\nexcept ImportError:\n    warn()\n", {"1:1" + qx504}},
          {"try:\n    pass\nexcept* E:\n    pass\n", {"1:1" + qx504}},
          {"if TYPE_CHECKING:\n    run()\nif typing.TYPE_CHECKING:\n    run()\n", {}},
          {"if sys.version_info >= (3, 12):\n    pass\n", {"1:1" + qx504}},
          {"X += 1\n", {"1:1" + qx504}},
          {"for x in range(3): pass\n", {"1:1" + qx504}},
          {"del x\n", {"1:1" + qx504}},
          {"assert x\n", {"1:1" + qx504}},
          {"global x\n", {"1:1" + qx504}},
          {"import a\n\nsetup()\n\n\n\n\n\nrun()\n", {"3:1" + qx504}},
          {"x = [y for y in data if ok(y)]\n", {"1:1" + qx504}},
          {"match p:\n    case 1: pass\n", {"1:1" + qx504}},
      },
      settings_for({"QX504"}));
}

}  // namespace
}  // namespace qm::test
