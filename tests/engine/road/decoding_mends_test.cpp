// The road's verdict on byte-order marks and coding declarations against every
// reference interpreter: a second mark and a UTF-8 declaration that the
// interpreters do not take after a mark give their failure, not findings.
// Files that the road refuses as undecodable (QX002) are left out: the road
// accepts only UTF-8 declarations, more strictly than the interpreters.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../rules/check_support.hpp"
#include "support/grammar_version.hpp"

using namespace std::string_literals;

namespace qm::test {
namespace {

// Run by the reference interpreter: compiles the raw bytes of each listed file and prints one line
// per file, in list order, either ok or the error text, so output line i pairs with input i. A
// SyntaxError gives only its message, without a position.
const char* ORACLE = R"(
import sys
for path in open(sys.argv[1], encoding="utf-8").read().splitlines():
    src = open(path, "rb").read()
    try:
        compile(src, path, "exec")
        print("ok")
    except SyntaxError as e:
        print(e.msg)
    except ValueError as e:
        print(str(e))
)";

// 3 mark counts times 5 first lines times 25 bodies (one plain, and each of the 12 names in two
// declaration styles) gives 375 inputs; the 3 added below make 378.
std::vector<std::string> sources() {
  const std::string bom = "\xEF\xBB\xBF";
  std::vector<std::string> out;
  const std::string_view names[] = {"utf8",     "UTF8",      "uTf8",      "utf-8",
                                    "UTF-8",    "Utf_8",     "utf8-sig",  "UTF8-SIG",
                                    "Utf8-Sig", "utf-8-sig", "UTF-8-SIG", "utf_8-sig"};
  for (std::string_view marks : {"", "\xEF\xBB\xBF", "\xEF\xBB\xBF\xEF\xBB\xBF"}) {
    for (std::string_view line1 : {"", "#!python\n", "x = 1\n", " \t\f\n", "\n"}) {
      out.push_back(std::string(marks) + std::string(line1) + "y = 2\n");
      for (std::string_view name : names) {
        out.push_back(std::string(marks) + std::string(line1) + "# -*- coding: " + std::string(name) +
                      " -*-\n");
        out.push_back(std::string(marks) + std::string(line1) + "#coding=" + std::string(name) + "\nx = (\n");
      }
    }
  }
  out.push_back(bom + "# coding: utf-8\n# coding: utf8\n");
  out.push_back(bom + "# coding: utf8\n\0"s);
  // A mark that does not stand at the start of the file.
  out.push_back("x = 1\n" + bom + "y = 2\n");
  return out;
}

// Writes the script and runs it under QM_PYREF at the given minor version. A failed popen returns
// an empty string, which makes the first getline assertion fail.
std::string run_oracle(int minor, const std::filesystem::path& list) {
  const auto script = std::filesystem::path(QM_BINARY_DIR) / "test_scratch" / "decoding_mends_oracle.py";
  std::ofstream(script) << ORACLE;
  const std::string command = std::string(QM_PYREF) + " --minor " + std::to_string(minor) + " '" +
                              script.string() + "' '" + list.string() + "'";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[65536];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

TEST(DecodingMends, AgreeWithEveryInterpreter) {
  const auto dir = std::filesystem::path(QM_BINARY_DIR) / "test_scratch" / "decoding_mends";
  std::filesystem::create_directories(dir);
  const std::vector<std::string> inputs = sources();
  const auto list = dir / "list";
  {
    std::ofstream l(list);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const auto path = dir / (std::to_string(i) + ".py");
      std::ofstream(path, std::ios::binary) << inputs[i];
      l << path.string() << '\n';
    }
  }
  const Settings settings = settings_for({"QX"});
  // The grammar tier is a shared global, so it is saved here and restored after the loop.
  const uint32_t saved = GRAMMAR_MINOR_VERSION.load();
  for (int minor : {12, 13, 14}) {
    std::istringstream verdicts(run_oracle(minor, list));
    GRAMMAR_MINOR_VERSION.store(static_cast<uint32_t>(minor));
    std::size_t compared = 0;
    for (const std::string& input : inputs) {
      std::string expected;
      ASSERT_TRUE(std::getline(verdicts, expected)) << "3." << minor;
      const CheckResult r = check_file_rules("t.py", input, settings);
      if (r && r->size() == 1 && (*r)[0].code == "QX002") continue;
      ++compared;
      // A value means the road accepted the file and is compared with ok; a failure is compared by
      // its message text.
      EXPECT_EQ(r ? std::string("ok") : r.error().message, expected) << "3." << minor << ": " << input;
    }
    // Guards against comparing too little: with 378 inputs, 378 * 3 / 4 is 283, so at least 284
    // must be something other than QX002.
    EXPECT_GT(compared, inputs.size() * 3 / 4);
  }
  GRAMMAR_MINOR_VERSION.store(saved);
}

}  // namespace
}  // namespace qm::test
