// The runner of work on a thread with a chosen stack: the work runs there with
// that stack, its exception comes back to the caller, and a thread that cannot
// be created is reported as a value without running the work.

#include "support/stack_thread.hpp"

#include <pthread.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/internal_failure.hpp"

namespace qm {
namespace {

TEST(StackThread, RunsTheWorkOnANewThreadWithTheStack) {
  const pthread_t caller = pthread_self();
  bool ran = false, other_thread = false;
  std::size_t stack = 0;
  auto result = run_with_stack(ANALYSIS_STACK_BYTES, [&] {
    ran = true;
    other_thread = !pthread_equal(pthread_self(), caller);
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstacksize(&attr, &stack);
      pthread_attr_destroy(&attr);
    }
  });
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(ran);
  EXPECT_TRUE(other_thread);
  EXPECT_GE(stack, ANALYSIS_STACK_BYTES);
}

TEST(StackThread, CarriesTheExceptionBackToTheCaller) {
  try {
    (void)run_with_stack(ANALYSIS_STACK_BYTES, [] { internal_failure("broken on the worker"); });
    FAIL() << "nothing was rethrown";
  } catch (const InternalFailure& e) {
    EXPECT_NE(std::string(e.what()).find("broken on the worker"), std::string::npos);
  }
  EXPECT_THROW((void)run_with_stack(ANALYSIS_STACK_BYTES, [] { throw 7; }), int);
}

TEST(StackThread, ARefusedStackIsAValueAndTheWorkDoesNotRun) {
  bool ran = false;
  auto result = run_with_stack(1, [&] { ran = true; });  // below the system's minimum
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, EINVAL);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace qm
