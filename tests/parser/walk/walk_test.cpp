// The tree walker reaches every node: the nodes of each family that a walker
// with every hook counting meets, against the counts of Python's ast.walk over
// a sample of each tier's standard library. Over the same files,
// for_each_parameter gives each def's and lambda's parameters as the walker
// visits them.

#include "parser/ast/walk.hpp"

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
#include "parser/ast/parameters.hpp"
#include "parser/grammar/parser.hpp"
#include "support/stack_thread.hpp"

namespace qm {
namespace {

using Counts = std::array<std::size_t, 8>;

struct CountingWalk : TreeWalker<CountingWalk> {
  Counts counts{};
  // The parameters met under each parameter list being walked, innermost
  // last, and the lists where for_each_parameter differed.
  std::vector<std::vector<const Arg*>> open_lists;
  std::size_t parameter_mismatches = 0;
  void arguments(const Arguments& a) {
    open_lists.emplace_back();
    walk_children(a);
    std::vector<const Arg*> listed;
    for_each_parameter(a, [&](const Arg& p) { listed.push_back(&p); });
    parameter_mismatches += listed != open_lists.back();
    open_lists.pop_back();
  }
  void expr(const Expr& e) {
    ++counts[0];
    walk_children(e);
  }
  void stmt(const Stmt& s) {
    ++counts[1];
    walk_children(s);
  }
  void pattern(const Pattern& p) {
    ++counts[2];
    walk_children(p);
  }
  void type_param(const TypeParam& p) {
    ++counts[3];
    walk_children(p);
  }
  void except_handler(const ExceptHandler& h) {
    ++counts[4];
    walk_children(h);
  }
  void arg(const Arg& a) {
    ++counts[5];
    if (!open_lists.empty()) open_lists.back().push_back(&a);
    walk_children(a);
  }
  void keyword(const Keyword& k) {
    ++counts[6];
    walk_children(k);
  }
  void comprehension(const Comprehension& c) {
    ++counts[7];
    walk_children(c);
  }
};

class WalkCounts : public ::testing::TestWithParam<unsigned> {};

TEST_P(WalkCounts, MatchPythonsAstWalk) {
  const unsigned minor = GetParam();
  std::string root = test::command_output(std::string(QM_PYREF) + " --stdlib " + std::to_string(minor));
  while (!root.empty() && root.back() == '\n') root.pop_back();
  const auto answers = test::lines_of(test::command_output(std::string(QM_PYREF) + " --minor " +
                                                           std::to_string(minor) + " " + QM_SOURCE_DIR +
                                                           "/tests/parser/walk/node_counts.py " + root));
  ASSERT_GT(answers.size(), 100u);
  std::size_t mismatches = 0;
  ASSERT_TRUE(run_with_stack(ANALYSIS_STACK_BYTES, [&] {
    for (const std::string& answer : answers) {
      std::istringstream fields(answer);
      std::string path;
      Counts expected{};
      fields >> path;
      for (std::size_t& n : expected) fields >> n;
      std::ifstream in(std::filesystem::path(root) / path, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      const std::string source = text.str();
      Parser parser = Parser::create(source, tier_for_minor(minor));
      auto module = std::move(parser).parse_module();
      if (!module) {
        ADD_FAILURE() << path << " refused";
        continue;
      }
      CountingWalk walk;
      walk.stmts(module->body);
      if (walk.counts != expected && ++mismatches <= 10) ADD_FAILURE() << path;
      if (walk.parameter_mismatches != 0 && ++mismatches <= 10) ADD_FAILURE() << path << ": parameters";
    }
  }));
  EXPECT_EQ(mismatches, 0u);
}

INSTANTIATE_TEST_SUITE_P(Tiers, WalkCounts, ::testing::Values(12u, 13u, 14u),
                         [](const auto& info) { return "Python3" + std::to_string(info.param); });

}  // namespace
}  // namespace qm
