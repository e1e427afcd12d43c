// The check road on the deepest trees the parser accepts, on the analysis
// stack: every walk of the facts and the rule groups recurses once per level.

#include "../robustness_support.hpp"
#include "../rules/check_support.hpp"
#include "support/stack_thread.hpp"

namespace qm::test {
namespace {

TEST(DeepInput, RoadGivesAListOnTheAnalysisStack) {
  const Settings settings = settings_for({"QX"}, "strict");
  for (unsigned minor : ALL_MINORS) {
    for (const auto& make : deep_shapes()) {
      const std::string source = deepest_text(make, minor);
      CheckResult result = std::unexpected(CompileFailure{});
      ASSERT_TRUE(
          run_with_stack(ANALYSIS_STACK_BYTES, [&] { result = check_file_rules("t.py", source, settings); }));
      ASSERT_TRUE(result.has_value()) << "3." << minor << " " << source.substr(0, 60);
      for (const Diagnostic& d : *result) EXPECT_NE(d.code, "QX000") << source.substr(0, 60);
    }
  }
}

}  // namespace
}  // namespace qm::test
