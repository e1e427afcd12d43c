// QX102 and QX103, and the full upper-case mapping of Python 3.12 that QX102
// suggests names with.

#include <sstream>

#include "../source/test_support.hpp"
#include "check_support.hpp"
#include "engine/rules/upper_case.hpp"

namespace qm::test {
namespace {

// Builds the full QX102 message for a name and its expected upper-case suggestion; the cases put
// the "line:column " position in front of it.
std::string upper(std::string_view name, std::string_view suggestion) {
  return "QX102 Constant '" + std::string(name) + "' should be UPPER_CASE ('" + std::string(suggestion) +
         "').";
}
// Builds the QX103 message; a chained assignment such as "A = B = 1" gives one such finding per
// target, each at the statement's position.
std::string placement(std::string_view name) {
  return "QX103 Constant '" + std::string(name) + "' should be defined after the imports, before other code.";
}

// With only QX102 selected, the table shows that a single module-level binding of a literal is
// flagged, including negated numbers, nested tuples of literals and annotated assignments. A name
// is not flagged when it is bound twice, rebound with +=, declared global, bound by a walrus
// inside a comprehension or by a with target. A comprehension variable or an except target of the
// same name does not stop the finding.
TEST(ConstantNames, Table) {
  expect_findings(
      {
          {"timeout = 30\nMAX_RETRIES = 3\n_limit = 5\n",
           {"1:1 " + upper("timeout", "TIMEOUT"), "3:1 " + upper("_limit", "_LIMIT")}},
          {"x: int = 5\n", {"1:1 " + upper("x", "X")}},
          {"stra\xC3\x9F"
           "e = 'x'\n",
           {"1:1 " + upper("stra\xC3\x9F"
                           "e",
                           "STRASSE")}},
          {"\xCE\x90 = 1\n",
           {"1:1 " + upper("\xCE\x90", "\xCE\x99\xCC\x88\xCC\x81")}},  // one letter, three in upper case
          {"if x:\n    level = 1\n", {}},                              // not a module-level statement
          {"t = 1\nt = 2\n", {}},                                      // bound twice
          {"E = ...\nN = -True\nM = not 0\n", {}},
          {"n = -1\nt = (1, -2.5, (True, None))\n", {"1:1 " + upper("n", "N"), "2:1 " + upper("t", "T")}},
          {"a, b = 1, 2\n__x__ = 1\n_ = 1\n", {}},
          {"k = 3\ndef f():\n    global k\n", {}},
          {"k = 3\nk += 1\n", {}},
          {"v: int\nv = 5\n", {}},
          {"j = 1\n[(j := k) for k in range(3)]\n", {}},
          {"m = 1\n[m for m in range(3)]\n", {"1:1 " + upper("m", "M")}},
          {"f = 1\nwith open(p) as f: pass\n", {}},
          {"e = 1\ntry: pass\nexcept E as e: pass\n", {"1:1 " + upper("e", "E")}},
      },
      settings_for({"QX102"}));
}

// Before a constant the table allows a docstring, imports, __all__, __version__, TypeVar calls,
// type aliases and "if TYPE_CHECKING" or "if typing.TYPE_CHECKING" blocks. Any other statement
// before it, such as a call, a def or a tuple assignment, makes a later constant misplaced;
// lower-case names are judged too. "t.TYPE_CHECKING" is not recognised.
TEST(ConstantPlacement, Table) {
  expect_findings(
      {
          {"\"\"\"Doc.\"\"\"\nimport os\n__all__ = ['f']\nVERSION = '1.0'\nT = TypeVar('T')\nif "
           "TYPE_CHECKING:\n"
           "    import x\ndef f(): ...\n",
           {}},
          {"import os\nlog = make_logger()\nLEVEL = 3\n", {"3:1 " + placement("LEVEL")}},
          {"def f(): ...\nLIMIT = compute()\n", {"2:1 " + placement("LIMIT")}},
          {"def f(): ...\nlimit = 10\n", {"2:1 " + placement("limit")}},
          {"a, b = 1, 2\nMAX = 1\n", {"2:1 " + placement("MAX")}},
          {"f()\nA = B = 1\n", {"2:1 " + placement("A"), "2:1 " + placement("B")}},
          {"f()\nimport json\n__version__ = '2'\nZ: int = 1\n", {"4:1 " + placement("Z")}},
          {"if typing.TYPE_CHECKING:\n    pass\nX = 1\n", {}},
          {"if t.TYPE_CHECKING:\n    pass\nX = 1\n", {"3:1 " + placement("X")}},
          {"type V = int\nUserId = int\nX = 1\n", {}},
          {"f()\nif x:\n    X = 1\n", {}},
      },
      settings_for({"QX103"}));
}

// Every code point: to_upper_case against Python 3.12's str.upper.
TEST(UpperCase, EveryCodePointAgainstPython312) {
  // The script prints one line for each code point whose upper form differs, in ascending order:
  // the code point in hex, then each code point of its upper form in hex. Surrogates are skipped.
  const std::string out = run_python("upper_case", R"(
import sys
for cp in range(0x110000):
    if 0xD800 <= cp <= 0xDFFF:
        continue
    u = chr(cp).upper()
    if u != chr(cp):
        print("%x %s" % (cp, " ".join("%x" % ord(c) for c in u)))
)",
                                     "");
  std::istringstream lines(out);
  std::string line;
  std::size_t changed = 0, several = 0;
  // Holds the first code point not yet compared, so the gap before each printed code point can be
  // checked as unchanged.
  char32_t expected_next = 0;
  // Every code point from expected_next up to end, exclusive, must map to itself padded with two
  // zeros. Python printed nothing for these, so they have no upper form of their own.
  auto identity_until = [&](char32_t end) {
    for (char32_t c = expected_next; c < end; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      if (upper_case_of(c) != std::array<char32_t, 3>{c, 0, 0})
        ADD_FAILURE() << std::hex << "changed: " << uint32_t(c);
    }
  };
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    uint32_t cp = 0, m = 0;
    // std::hex stays set on the stream, so the mapped values read in the following loop are parsed
    // as hex too.
    fields >> std::hex >> cp;
    std::array<char32_t, 3> mapped{};
    std::size_t n = 0;
    while (fields >> m) mapped.at(n++) = m;
    identity_until(cp);
    EXPECT_EQ(upper_case_of(cp), mapped) << std::hex << cp;
    ++changed;
    several += n > 1;
    expected_next = cp + 1;
  }
  identity_until(0x110000);
  // These counts fix the size of the table: 1525 changed code points, of which 102 map to more
  // than one code point.
  EXPECT_EQ(changed, 1525u);
  EXPECT_EQ(several, 102u);
  // to_upper_case works on UTF-8 text and expands the mappings of several code points inside a
  // whole name.
  EXPECT_EQ(to_upper_case("stra\xC3\x9F"
                          "e_\xC7\xB0"),
            "STRASSE_J\xCC\x8C");
}

}  // namespace
}  // namespace qm::test
