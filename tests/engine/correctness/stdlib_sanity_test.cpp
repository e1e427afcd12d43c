// The correctness checks over each tier's whole standard library (site-packages
// left out): every file the interpreter compiles goes through the lint pass on
// the analysis stack without failing, and the findings per code are written to
// the test's log.
// Mutable defaults, repeated keys and bare excepts occur in every library,
// and the checks leave most files without findings.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../python_runs.hpp"
#include "check_support.hpp"
#include "support/stack_thread.hpp"

namespace qm {
namespace {

// The folder of the standard library of the interpreter of `minor`.
std::string library_root(unsigned minor) {
  std::string root = test::command_output(std::string(QM_PYREF) + " --stdlib " + std::to_string(minor));
  while (!root.empty() && (root.back() == '\n' || root.back() == '\r')) root.pop_back();
  return root;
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

// Calls f(path relative to the root, its findings or the front end's
// refusal) for each file of the library at the tier of `minor`, on the
// analysis stack.
template <class F>
void for_each_checked_file(const std::string& root, unsigned minor, F f) {
  const auto files = library_files(root);
  ASSERT_GT(files.size(), 400u);
  ASSERT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, [&] {
    for (const auto& path : files) {
      std::ifstream in(path, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      const std::string source = text.str();
      f(std::filesystem::relative(path, root).string(),
        test::correctness_findings(source, tier_for_minor(minor)));
    }
  }));
}

using Checked = std::expected<std::vector<LintFinding>, std::string>;

struct Tally {
  // refused: by the parser; not_compiled: by the other steps of the front end.
  std::size_t files = 0, refused = 0, not_compiled = 0, files_with_findings = 0;
  std::map<std::string, std::size_t> per_code;
};

class StdlibSanity : public ::testing::TestWithParam<unsigned> {};

TEST_P(StdlibSanity, EveryAcceptedFileIsChecked) {
  const unsigned minor = GetParam();
  const std::string root = library_root(minor);
  ASSERT_TRUE(std::filesystem::is_directory(root)) << root;
  Tally tally;
  for_each_checked_file(root, minor, [&](const std::string&, const Checked& findings) {
    ++tally.files;
    if (!findings) {
      ++(findings.error().starts_with("parse error") ? tally.refused : tally.not_compiled);
      return;
    }
    tally.files_with_findings += !findings->empty();
    for (const LintFinding& f : *findings) ++tally.per_code[f.code];
  });
  std::string summary = "3." + std::to_string(minor) + ": " + std::to_string(tally.files) + " files, " +
                        std::to_string(tally.refused) + " refused, " + std::to_string(tally.not_compiled) +
                        " not compiled, " + std::to_string(tally.files_with_findings) + " with findings;";
  for (const auto& [code, count] : tally.per_code) summary += " " + code + " " + std::to_string(count);
  std::printf("%s\n", summary.c_str());
  RecordProperty("summary", summary);
  // The libraries' test data hold a few files written to be refused.
  EXPECT_LT(tally.refused * 100, tally.files) << summary;
  for (const char* code : {"QK101", "QK102", "QK104"}) EXPECT_GT(tally.per_code[code], 0u) << code << "\n" << summary;
  EXPECT_LT(tally.files_with_findings * 2, tally.files - tally.refused - tally.not_compiled) << summary;
}

// The repeated literal keys of every file against the count that the
// interpreter finds with its own equality of keys (stdlib_repeated_keys.py),
// for the 3.12 library (the 3.13 one holds nearly the same files).
class StdlibRepeatedKeys : public ::testing::TestWithParam<unsigned> {};

TEST_P(StdlibRepeatedKeys, AgreeWithPythonEquality) {
  const unsigned minor = GetParam();
  const std::string root = library_root(minor);
  std::map<std::string, std::size_t> expected, ours;
  std::istringstream answers(test::command_output(std::string(QM_PYREF) + " --minor " + std::to_string(minor) +
                                                  " " + QM_SOURCE_DIR +
                                                  "/tests/engine/correctness/stdlib_repeated_keys.py " + root));
  for (std::string path; answers >> path;) answers >> expected[path];
  ASSERT_GE(expected.size(), 2u);
  for_each_checked_file(root, minor, [&](const std::string& path, const Checked& findings) {
    if (!findings) return;
    const auto n = std::count_if(findings->begin(), findings->end(),
                                 [](const LintFinding& f) { return f.code == "QK102"; });
    if (n != 0) ours[path] = static_cast<std::size_t>(n);
  });
  EXPECT_EQ(ours, expected);
}

INSTANTIATE_TEST_SUITE_P(Tiers, StdlibRepeatedKeys, ::testing::Values(12u),
                         [](const auto& info) { return "Python3" + std::to_string(info.param); });

INSTANTIATE_TEST_SUITE_P(Tiers, StdlibSanity, ::testing::Values(12u, 13u, 14u),
                         [](const auto& info) { return "Python3" + std::to_string(info.param); });

}  // namespace
}  // namespace qm
