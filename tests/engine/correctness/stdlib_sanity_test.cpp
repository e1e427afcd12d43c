// The correctness checks over each tier's whole standard library (site-packages
// left out): every file the parser accepts is checked on the analysis stack
// without failing, and the findings per code are written to the test's log.
// Mutable defaults, repeated keys and bare excepts occur in every library,
// and the checks leave most files without findings.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/correctness/correctness.hpp"
#include "parser/grammar/parser.hpp"
#include "support/stack_thread.hpp"

namespace qm {
namespace {

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::vector<std::filesystem::path> library_files(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> files;
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != decltype(it)(); ++it) {
    if (it->is_directory() && it->path().filename() == "site-packages") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && it->path().extension() == ".py") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct Tally {
  std::size_t files = 0, refused = 0, files_with_findings = 0;
  std::map<std::string, std::size_t> per_code;
};

class StdlibSanity : public ::testing::TestWithParam<unsigned> {};

TEST_P(StdlibSanity, EveryAcceptedFileIsChecked) {
  const unsigned minor = GetParam();
  const std::string root = run(std::string(QM_PYREF) + " --stdlib " + std::to_string(minor));
  ASSERT_TRUE(std::filesystem::is_directory(root)) << root;
  const auto files = library_files(root);
  ASSERT_GT(files.size(), 400u);
  Tally tally;
  ASSERT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, [&] {
    for (const auto& path : files) {
      std::ifstream in(path, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      const std::string source = text.str();
      Parser parser = Parser::create(source, tier_for_minor(minor));
      auto module = parser.parse_module();
      ++tally.files;
      if (!module) {
        ++tally.refused;
        continue;
      }
      const auto findings = check_module_correctness(module->body);
      tally.files_with_findings += !findings.empty();
      for (const CorrectnessFinding& f : findings) ++tally.per_code[std::string(f.code)];
    }
  }));
  std::string summary = "3." + std::to_string(minor) + ": " + std::to_string(tally.files) + " files, " +
                        std::to_string(tally.refused) + " refused, " +
                        std::to_string(tally.files_with_findings) + " with findings;";
  for (const auto& [code, count] : tally.per_code) summary += " " + code + " " + std::to_string(count);
  std::printf("%s\n", summary.c_str());
  RecordProperty("summary", summary);
  // The libraries' test data hold a few files written to be refused.
  EXPECT_LT(tally.refused * 100, tally.files) << summary;
  for (const char* code : {"QK101", "QK102", "QK104"}) EXPECT_GT(tally.per_code[code], 0u) << code << "\n" << summary;
  EXPECT_LT(tally.files_with_findings * 2, tally.files - tally.refused) << summary;
}

// The repeated literal keys of every file against the count that the
// interpreter finds with its own equality of keys (stdlib_repeated_keys.py),
// for the 3.12 library (the 3.13 one holds nearly the same files).
class StdlibRepeatedKeys : public ::testing::TestWithParam<unsigned> {};

TEST_P(StdlibRepeatedKeys, AgreeWithPythonEquality) {
  const unsigned minor = GetParam();
  const std::string root = run(std::string(QM_PYREF) + " --stdlib " + std::to_string(minor));
  std::map<std::string, std::size_t> expected, ours;
  std::istringstream answers(run(std::string(QM_PYREF) + " --minor " + std::to_string(minor) + " " +
                                 QM_SOURCE_DIR + "/tests/engine/correctness/stdlib_repeated_keys.py " + root));
  for (std::string path; answers >> path;) answers >> expected[path];
  ASSERT_GE(expected.size(), 2u);
  ASSERT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, [&] {
    for (const auto& path : library_files(root)) {
      std::ifstream in(path, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      const std::string source = text.str();
      Parser parser = Parser::create(source, tier_for_minor(minor));
      auto module = parser.parse_module();
      if (!module) continue;
      std::size_t n = 0;
      for (const CorrectnessFinding& f : check_module_correctness(module->body)) n += f.code == "QK102";
      if (n != 0) ours[std::filesystem::relative(path, root).string()] = n;
    }
  }));
  EXPECT_EQ(ours, expected);
}

INSTANTIATE_TEST_SUITE_P(Tiers, StdlibRepeatedKeys, ::testing::Values(12u),
                         [](const auto& info) { return "Python3" + std::to_string(info.param); });

INSTANTIATE_TEST_SUITE_P(Tiers, StdlibSanity, ::testing::Values(12u, 13u, 14u),
                         [](const auto& info) { return "Python3" + std::to_string(info.param); });

}  // namespace
}  // namespace qm
