// The runner of work on a thread with a chosen stack: the work runs there with
// that stack, its exception comes back to the caller, and a thread that cannot
// be created is reported as a value without running the work. Kept threads
// serve one piece of work after another, side by side when pieces overlap,
// give back their deep stack pages in between, end when left idle, and are
// none of a fork's child.

#include "support/stack_thread.hpp"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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

// Runs `work` on a kept thread and joins it; what it threw is rethrown.
void run_kept(std::function<void()> work) {
  auto thread = StackThread::start_kept(ANALYSIS_STACK_BYTES, std::move(work));
  ASSERT_TRUE(thread.has_value());
  if (std::exception_ptr thrown = thread->join()) std::rethrow_exception(thrown);
}

TEST(KeptThread, ServesOnePieceAfterAnotherWithTheStack) {
  const pthread_t caller = pthread_self();
  pthread_t first{}, second{};
  std::size_t stack = 0;
  run_kept([&] {
    first = pthread_self();
    stack = test::own_stack_size();
  });
  EXPECT_GE(idle_kept_threads(), 1u);
  run_kept([&] { second = pthread_self(); });
  EXPECT_FALSE(pthread_equal(first, caller));
  EXPECT_TRUE(pthread_equal(first, second));
  EXPECT_GE(stack, ANALYSIS_STACK_BYTES);
  EXPECT_THROW(run_kept([] { internal_failure("broken on the kept thread"); }), InternalFailure);
  // The thread that threw serves the next piece as before.
  bool ran = false;
  run_kept([&] { ran = true; });
  EXPECT_TRUE(ran);
}

// Pieces that wait for each other can only finish on threads of their own; the
// threads beyond one per logical processor end when their piece is joined.
TEST(KeptThread, OverlappingPiecesRunSideBySideAndTheIdleOnesAreBounded) {
  const std::size_t count = std::max(1u, std::thread::hardware_concurrency()) + 3;
  std::atomic<std::size_t> arrived = 0;
  std::atomic<bool> all_met = false;
  std::vector<StackThread> threads;
  for (std::size_t i = 0; i < count; ++i) {
    auto thread = StackThread::start_kept(ANALYSIS_STACK_BYTES, [&] {
      ++arrived;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (arrived.load() < count && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      if (arrived.load() == count) all_met = true;
    });
    ASSERT_TRUE(thread.has_value());
    threads.push_back(std::move(*thread));
  }
  for (StackThread& t : threads) EXPECT_EQ(t.join(), nullptr);
  EXPECT_TRUE(all_met.load());
  EXPECT_EQ(idle_kept_threads(), std::max(1u, std::thread::hardware_concurrency()));
}

// Resident pages among [from, to), page-aligned.
std::size_t resident_pages(std::uintptr_t from, std::uintptr_t to) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  from &= ~(page - 1);
  std::vector<unsigned char> status((to - from + page - 1) / page);
  if (mincore(reinterpret_cast<void*>(from), to - from, status.data()) != 0) return SIZE_MAX;
  std::size_t resident = 0;
  for (unsigned char s : status) resident += s & 1;
  return resident;
}

// Recurses with a frame of about a kilobyte per level, noting the deepest frame.
std::size_t deep(std::size_t levels, std::uintptr_t& lowest) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(levels);
  lowest = reinterpret_cast<std::uintptr_t>(&frame[0]);
  return levels == 0 ? static_cast<std::size_t>(frame[0]) : deep(levels - 1, lowest) + 1;
}

TEST(KeptThread, GivesBackTheStackOfADeepRecursion) {
  std::uintptr_t lowest = 0, frame = 0;
  std::size_t resident_after_descent = 0;
  run_kept([&] {
    char here = 0;
    frame = reinterpret_cast<std::uintptr_t>(&here);
    (void)deep(30'000, lowest);  // about 30 MiB of stack
    resident_after_descent = resident_pages(lowest, frame - (std::uintptr_t{1} << 20));
  });
  // The thread gives its stack back before it takes the next piece.
  run_kept([] {});
  const std::size_t resident = resident_pages(lowest, frame - (std::uintptr_t{1} << 20));
  EXPECT_GT(resident_after_descent, 1000u);
  EXPECT_EQ(resident, 0u);
}

TEST(KeptThread, AThreadLeftIdleEnds) {
  run_kept([] {});
  ASSERT_GE(idle_kept_threads(), 1u);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (idle_kept_threads() > 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(idle_kept_threads(), 0u);
  bool ran = false;
  run_kept([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(KeptThread, AForkedChildHasNoneOfTheParentsThreads) {
  run_kept([] {});
  ASSERT_GE(idle_kept_threads(), 1u);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int failed = idle_kept_threads() == 0 ? 0 : 1;
    bool ran = false;
    auto thread = StackThread::start_kept(ANALYSIS_STACK_BYTES, [&] { ran = true; });
    if (!thread || thread->join() != nullptr || !ran) failed |= 2;
    if (idle_kept_threads() != 1) failed |= 4;
    _exit(failed);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace qm
