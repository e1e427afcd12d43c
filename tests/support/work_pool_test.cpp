// The per-call work-stealing pool: results in input order, the thread count,
// idle workers taking work from busy ones, the first failure carried back once
// every worker has stopped, and workers that cannot be started.

#include "support/work_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "own_stack_size.hpp"
#include "support/internal_failure.hpp"

namespace qm {
namespace {

using namespace std::chrono_literals;

// A starter of real workers that counts them and can refuse the n-th.
struct CountingStarter {
  std::size_t started = 0;
  std::size_t refuse_at = SIZE_MAX;  // 0-based index of the start to refuse

  WorkerStarter get() {
    return [this](std::function<void()> work) -> std::expected<StackThread, ThreadStartError> {
      if (started == refuse_at) return std::unexpected(ThreadStartError{EAGAIN});
      ++started;
      return start_analysis_worker(std::move(work));
    };
  }
};

// Which worker ran each input.
class WorkerLog {
 public:
  void record(std::size_t input) {
    std::lock_guard lock(mutex_);
    by_input_[input] = std::this_thread::get_id();
  }
  std::map<std::thread::id, std::size_t> inputs_per_worker() const {
    std::map<std::thread::id, std::size_t> counts;
    for (const auto& [input, worker] : by_input_) ++counts[worker];
    return counts;
  }
  std::thread::id worker_of(std::size_t input) const { return by_input_.at(input); }
  std::size_t size() const { return by_input_.size(); }

 private:
  mutable std::mutex mutex_;
  std::map<std::size_t, std::thread::id> by_input_;
};

// Waits, for at most a minute, until `done` holds; a condition that never comes
// fails the test instead of hanging it.
class Waiter {
 public:
  template <class Done>
  bool wait(Done done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 60s, done);
  }
  template <class Change>
  void change(Change change) {
    {
      std::lock_guard lock(mutex_);
      change();
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

TEST(WorkPool, ResultsKeepInputOrder) {
  for (std::size_t jobs : {1, 2, 3, 8, 0}) {
    // Costs that fall with the index, so later inputs finish first.
    auto results = parallel_map(500, jobs, [](std::size_t i) {
      volatile std::size_t sink = 0;
      for (std::size_t k = 0; k < (500 - i) * 200; ++k) sink = sink + k;
      return std::to_string(i);
    });
    ASSERT_TRUE(results.has_value());
    ASSERT_EQ(results->size(), 500u);
    for (std::size_t i = 0; i < 500; ++i) EXPECT_EQ((*results)[i], std::to_string(i)) << "jobs " << jobs;
  }
}

TEST(WorkPool, ManySmallInputsEachRunOnce) {
  constexpr std::size_t N = 200'000;
  std::vector<std::atomic<int>> runs(N);
  auto results = parallel_map(N, 4, [&](std::size_t i) {
    runs[i].fetch_add(1);
    return i * 3;
  });
  ASSERT_TRUE(results.has_value());
  for (std::size_t i = 0; i < N; ++i) {
    ASSERT_EQ(runs[i].load(), 1) << i;
    ASSERT_EQ((*results)[i], i * 3);
  }
}

TEST(WorkPool, NeverMoreThreadsThanInputs) {
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  const struct {
    std::size_t inputs, jobs, threads;
  } cases[] = {
      {0, 0, 0}, {0, 5, 0}, {3, 1'000'000, 3}, {3, 2, 2}, {1, 0, 1}, {1000, 0, processors}, {1000, 5, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pool_thread_count(c.jobs, c.inputs), c.threads) << c.inputs << " inputs, jobs " << c.jobs;
    CountingStarter starter;
    WorkerLog log;
    auto ran = run_pool(
        c.inputs, c.jobs, [&](std::size_t i) { log.record(i); }, starter.get());
    ASSERT_TRUE(ran.has_value());
    EXPECT_EQ(starter.started, c.threads) << c.inputs << " inputs, jobs " << c.jobs;
    EXPECT_EQ(log.size(), c.inputs);
  }
  auto empty = parallel_map(0, 0, [](std::size_t) { return 1; });
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

TEST(WorkPool, WorkersRunOffTheCallerWithTheAnalysisStack) {
  const std::thread::id caller = std::this_thread::get_id();
  auto stacks = parallel_map(8, 4, [&](std::size_t) {
    EXPECT_NE(std::this_thread::get_id(), caller);
    return test::own_stack_size();
  });
  ASSERT_TRUE(stacks.has_value());
  for (std::size_t stack : *stacks) EXPECT_GE(stack, ANALYSIS_STACK_BYTES);
}

// All inputs start in one worker's queue. The first inputs to start wait until
// four are running at once, which happens only when all four workers have
// taken work.
TEST(WorkPool, IdleWorkersTakeWorkFromTheFirst) {
  Waiter waiter;
  int running = 0, peak = 0;
  WorkerLog log;
  auto ran = run_pool(64, 4, [&](std::size_t i) {
    log.record(i);
    waiter.change([&] { peak = std::max(peak, ++running); });
    EXPECT_TRUE(waiter.wait([&] { return peak >= 4; })) << "the four workers never ran at once";
    waiter.change([&] { --running; });
  });
  ASSERT_TRUE(ran.has_value());
  EXPECT_EQ(log.inputs_per_worker().size(), 4u);
}

// A skewed load: input 0 holds its worker until every other input is done. The
// pool finishes only if the other workers take everything that worker split
// off, so that worker runs input 0 alone.
TEST(WorkPool, ABusyWorkersQueueIsTakenOver) {
  for (std::size_t inputs : {2, 5, 200}) {
    Waiter waiter;
    std::size_t done = 0;
    WorkerLog log;
    auto ran = run_pool(inputs, 4, [&](std::size_t i) {
      log.record(i);
      if (i == 0) {
        EXPECT_TRUE(waiter.wait([&] { return done == inputs - 1; })) << "the other inputs were not taken";
      } else {
        waiter.change([&] { ++done; });
      }
    });
    ASSERT_TRUE(ran.has_value());
    ASSERT_EQ(log.size(), inputs);
    const auto per_worker = log.inputs_per_worker();
    EXPECT_EQ(per_worker.at(log.worker_of(0)), 1u) << inputs << " inputs";
    EXPECT_GE(per_worker.size(), 2u);
  }
}

TEST(WorkPool, FirstFailureIsRethrownAfterEveryWorkerStopped) {
  std::atomic<int> in_progress = 0;
  try {
    (void)run_pool(10'000, 4, [&](std::size_t i) {
      ++in_progress;
      if (i == 4321) {
        --in_progress;
        internal_failure("input 4321 is broken");
      }
      --in_progress;
    });
    FAIL() << "nothing was rethrown";
  } catch (const InternalFailure& e) {
    EXPECT_NE(std::string(e.what()).find("input 4321 is broken"), std::string::npos);
    EXPECT_EQ(in_progress.load(), 0);
  }
  // With one worker the inputs run in order, and none starts after the failure.
  std::vector<std::size_t> ran;
  EXPECT_THROW((void)run_pool(100, 1,
                              [&](std::size_t i) {
                                ran.push_back(i);
                                if (i == 5) throw std::runtime_error("five");
                              }),
               std::runtime_error);
  EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
}

TEST(WorkPool, AWorkerThatCannotStartIsAValue) {
  for (std::size_t refuse_at : {0, 1, 3}) {
    CountingStarter starter;
    starter.refuse_at = refuse_at;
    std::atomic<int> runs = 0;
    auto ran = run_pool(
        100, 4, [&](std::size_t) { ++runs; }, starter.get());
    ASSERT_FALSE(ran.has_value());
    EXPECT_EQ(ran.error().code, EAGAIN);
    EXPECT_FALSE(ran.error().description().empty());
    EXPECT_EQ(runs.load(), 0) << "refused at " << refuse_at;
  }
  // With the number left to the pool, the batch runs on the workers that
  // started; only the first failing is an error.
  const std::size_t chosen = pool_thread_count(0, 100);
  for (std::size_t refuse_at : {0, 1, 3}) {
    if (refuse_at >= chosen) continue;
    CountingStarter starter;
    starter.refuse_at = refuse_at;
    WorkerLog log;
    auto ran = run_pool(
        100, 0, [&](std::size_t i) { log.record(i); }, starter.get());
    if (refuse_at == 0) {
      ASSERT_FALSE(ran.has_value());
      EXPECT_EQ(log.size(), 0u);
      continue;
    }
    ASSERT_TRUE(ran.has_value()) << "refused at " << refuse_at;
    EXPECT_EQ(log.size(), 100u);
    EXPECT_LE(log.inputs_per_worker().size(), refuse_at);
  }
  // A stack the system refuses.
  auto refused = parallel_map(
      10, 2, [](std::size_t i) { return i; },
      [](std::function<void()> work) { return StackThread::start(1, std::move(work)); });
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, EINVAL);
}

}  // namespace
}  // namespace qm
