// The runner of work on a thread with a chosen stack: the work runs there with
// that stack, its exception comes back to the caller, and a thread that cannot
// be created is reported as a value without running the work.

#include "support/stack_thread.hpp"

#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "own_stack_size.hpp"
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
    stack = test::own_stack_size();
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

// A started thread runs while its owner goes on; join hands over what the work
// threw, and destroying an unjoined thread waits for it.
TEST(StackThread, StartedThreadRunsBesideItsOwnerAndJoinGivesWhatItThrew) {
  std::atomic<bool> owner_went_on = false, finished = false;
  {
    auto thread = StackThread::start(ANALYSIS_STACK_BYTES, [&] {
      while (!owner_went_on.load()) std::this_thread::yield();
      finished = true;
      throw std::runtime_error("from the thread");
    });
    ASSERT_TRUE(thread.has_value());
    owner_went_on = true;
    std::exception_ptr thrown = thread->join();
    EXPECT_TRUE(finished.load());
    EXPECT_THROW(std::rethrow_exception(thrown), std::runtime_error);
    EXPECT_EQ(thread->join(), thrown);  // a second join gives the same
  }
  finished = false;
  {
    auto thread = StackThread::start(ANALYSIS_STACK_BYTES, [&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      finished = true;
    });
    ASSERT_TRUE(thread.has_value());
  }
  EXPECT_TRUE(finished.load());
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
