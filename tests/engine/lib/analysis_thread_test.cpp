// The analysis thread of single-file calls: the job's value comes back, the job
// runs off the calling thread with the analysis stack, what ended it is raised
// again on the caller, the thread serves the next call holding no storage of
// the last, and a thread that cannot start is a value (ThreadStartError).

#include "engine/lib/analysis_thread.hpp"

#include <sys/resource.h>
#include <cerrno>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "../../support/own_stack_size.hpp"
#include "parser/grammar/parse.hpp"
#include "parser/grammar/workspace.hpp"
#include "parser/grammar/workspace.hpp"
#include "support/big_blocks.hpp"
#include "support/internal_failure.hpp"
#include "support/stack_thread.hpp"

namespace qm {
namespace {

// Recurses with a frame of about a kilobyte per level.
std::size_t deep(std::size_t levels) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(levels);
  return levels == 0 ? static_cast<std::size_t>(frame[0]) : deep(levels - 1) + 1;
}

TEST(AnalysisThread, GivesTheJobsValueFromAnotherThreadWithTheAnalysisStack) {
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id ran_on;
  std::size_t stack = 0;
  const auto text = run_analysis_thread([&] {
    ran_on = std::this_thread::get_id();
    stack = test::own_stack_size();
    return std::string("formatted");
  });
  EXPECT_EQ(text, "formatted");
  EXPECT_NE(ran_on, caller);
  EXPECT_GE(stack, ANALYSIS_STACK_BYTES);
  // Recursion far deeper than a default 8 MiB stack allows.
  EXPECT_EQ(run_analysis_thread([] { return deep(40'000); }), 40'000u);

  bool ran = false;
  EXPECT_TRUE(run_analysis_thread([&] { ran = true; }).has_value());
  EXPECT_TRUE(ran);
}

TEST(AnalysisThread, RaisesWhatEndedTheJobOnTheCaller) {
  try {
    (void)run_analysis_thread([]() -> int { internal_failure("the tree is broken"); });
    FAIL() << "nothing was raised";
  } catch (const InternalFailure& e) {
    EXPECT_NE(std::string(e.what()).find("the tree is broken"), std::string::npos);
  }
}

TEST(AnalysisThread, TheNextCallFindsTheThreadHoldingNothingOfTheLast) {
  std::string source;
  for (int i = 0; i < 20'000; ++i) source += "value_" + std::to_string(i) + " = call(i, [1, 2], {'k': 3})\n";
  std::thread::id first, second;
  (void)run_analysis_thread([&] {
    first = std::this_thread::get_id();
    ASSERT_TRUE(parse_module_body(source).has_value());
    ParseWorkspace* workspace = ParseWorkspace::of_this_thread();
    ASSERT_NE(workspace, nullptr);
    EXPECT_GT(workspace->tokens.kinds.capacity(), 100'000u);
  });
  std::size_t kept_tokens = SIZE_MAX, kept_statements = SIZE_MAX;
  (void)run_analysis_thread([&] {
    second = std::this_thread::get_id();
    ParseWorkspace* workspace = ParseWorkspace::of_this_thread();
    kept_tokens = workspace->tokens.kinds.capacity();
    kept_statements = workspace->statements.capacity();
  });
  EXPECT_EQ(first, second);
  EXPECT_EQ(kept_tokens, 0u);
  EXPECT_EQ(kept_statements, 0u);
  // At the end of the call, the pool keeps no more than its reserve mapped in.
  give_back_call_memory();
  EXPECT_LE(pool_warm_free_bytes(), POOL_KEPT_BYTES);
}

// With the address space capped just above what the process uses, the 64 MiB
// stack cannot be mapped. In a fresh process (a death test of the
// re-executing style), which holds no thread or stack kept from the tests
// before.
void start_under_a_capped_address_space() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  rlimit capped{};
  getrlimit(RLIMIT_AS, &capped);
  capped.rlim_cur = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + (std::size_t{16} << 20);
  if (setrlimit(RLIMIT_AS, &capped) != 0) _exit(10);
  bool ran = false;
  int failed = 0;
  try {
    auto started = run_analysis_thread([&] { ran = true; });
    if (started) failed |= 1;
    else if (started.error().code != EAGAIN) failed |= 2;
  } catch (...) {
    failed |= 8;
  }
  if (ran) failed |= 16;
  _exit(failed);
}

TEST(AnalysisThread, AThreadThatCannotStartIsAValue) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(start_under_a_capped_address_space(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qm
