// The analysis thread of single-file calls: the job's value comes back, the job
// runs off the calling thread with the analysis stack, what ended it is raised
// again on the caller, and a thread that cannot start is an internal failure.

#include "engine/lib/analysis_thread.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "../../support/own_stack_size.hpp"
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
  const std::string text = run_analysis_thread([&] {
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
  run_analysis_thread([&] { ran = true; });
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

// With the address space capped just above what the process uses, the 64 MiB
// stack cannot be mapped.
TEST(AnalysisThread, AThreadThatCannotStartIsAnInternalFailure) {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  ASSERT_TRUE(statm >> pages);
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old_limit), 0);
  rlimit capped = old_limit;
  capped.rlim_cur = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + (std::size_t{16} << 20);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
  std::string message;
  bool ran = false;
  try {
    run_analysis_thread([&] { ran = true; });
  } catch (const InternalFailure& e) {
    message = e.what();
  }
  ASSERT_EQ(setrlimit(RLIMIT_AS, &old_limit), 0);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(message.starts_with("an analysis thread can be started: ")) << message;
  EXPECT_GT(message.size(), std::string("an analysis thread can be started: ").size());
}

}  // namespace
}  // namespace qm
