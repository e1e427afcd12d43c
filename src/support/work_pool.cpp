#include "support/work_pool.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "support/internal_failure.hpp"

namespace qm {

namespace {

// A half-open range of input indices.
struct Range {
  std::size_t begin;
  std::size_t end;
};

// One worker's queue of ranges split off and not yet started.
struct WorkerQueue {
  std::mutex mutex;
  std::deque<Range> ranges;
};

class Pool {
 public:
  Pool(std::size_t inputs, std::size_t threads, const std::function<void(std::size_t)>& work)
      : work_(work), queues_(threads), remaining_(inputs) {
    queues_[0].ranges.push_back(Range{0, inputs});
    queued_ = 1;
  }

  // Lets the workers begin, or tells them to stop before taking any input.
  void release(bool go) {
    {
      std::lock_guard lock(idle_mutex_);
      (go ? go_ : stop_) = true;
    }
    idle_.notify_all();
  }

  void run_worker(std::size_t self) {
    {
      std::unique_lock lock(idle_mutex_);
      idle_.wait(lock, [&] { return go_ || stop_; });
      if (stop_) return;
    }
    for (;;) {
      if (failed_.load(std::memory_order_acquire)) return;
      std::optional<Range> range = take(self);
      if (!range) {
        std::unique_lock lock(idle_mutex_);
        idle_.wait(lock, [&] { return queued_.load() > 0 || remaining_.load() == 0 || failed_.load(); });
        if (remaining_.load() == 0 || failed_.load()) return;
        continue;
      }
      work_through(self, *range);
    }
  }

  std::exception_ptr first_failure() const { return first_failure_; }

 private:
  // The newest range of the worker's own queue, else the oldest of another's.
  std::optional<Range> take(std::size_t self) {
    for (std::size_t step = 0; step < queues_.size(); ++step) {
      WorkerQueue& queue = queues_[(self + step) % queues_.size()];
      std::lock_guard lock(queue.mutex);
      if (queue.ranges.empty()) continue;
      Range range;
      if (step == 0) {
        range = queue.ranges.back();
        queue.ranges.pop_back();
      } else {
        range = queue.ranges.front();
        queue.ranges.pop_front();
      }
      queued_.fetch_sub(1);
      return range;
    }
    return std::nullopt;
  }

  // Splits off the upper half until one input is left, offering each half to
  // idle workers, then runs that input.
  void work_through(std::size_t self, Range range) {
    while (range.end - range.begin > 1) {
      const std::size_t middle = range.begin + (range.end - range.begin) / 2;
      {
        std::lock_guard lock(queues_[self].mutex);
        queued_.fetch_add(1);  // before the push, so that a take never counts below zero
        queues_[self].ranges.push_back(Range{middle, range.end});
      }
      notify();
      range.end = middle;
    }
    if (failed_.load(std::memory_order_acquire)) return;
    try {
      work_(range.begin);
    } catch (...) {
      fail(std::current_exception());
      return;
    }
    if (remaining_.fetch_sub(1) == 1) notify_all();
  }

  // Keeps the first failure and stops the batch.
  void fail(std::exception_ptr failure) {
    {
      std::lock_guard lock(idle_mutex_);
      if (!first_failure_) first_failure_ = std::move(failure);
      failed_.store(true, std::memory_order_release);
    }
    idle_.notify_all();
  }

  void notify() {
    { std::lock_guard lock(idle_mutex_); }
    idle_.notify_one();
  }

  void notify_all() {
    { std::lock_guard lock(idle_mutex_); }
    idle_.notify_all();
  }

  const std::function<void(std::size_t)>& work_;
  std::vector<WorkerQueue> queues_;
  std::atomic<std::size_t> queued_{0};     // ranges waiting in some queue
  std::atomic<std::size_t> remaining_{0};  // inputs not yet finished
  std::atomic<bool> failed_{false};
  std::mutex idle_mutex_;
  std::condition_variable idle_;
  bool go_ = false;
  bool stop_ = false;
  std::exception_ptr first_failure_;
};

}  // namespace

std::expected<StackThread, ThreadStartError> start_analysis_worker(std::function<void()> work) {
  return StackThread::start(ANALYSIS_STACK_BYTES, std::move(work));
}

std::size_t pool_thread_count(std::size_t jobs, std::size_t inputs) {
  std::size_t threads = jobs;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  return std::min(threads, inputs);
}

std::expected<void, ThreadStartError> run_pool(std::size_t inputs, std::size_t jobs,
                                               const std::function<void(std::size_t)>& work,
                                               const WorkerStarter& start_worker) {
  const std::size_t threads = pool_thread_count(jobs, inputs);
  if (threads == 0) return {};
  Pool pool(inputs, threads, work);
  std::vector<StackThread> workers;
  workers.reserve(threads);
  // Until every worker has started, the started ones wait. A failure to start
  // one sends them home (before `workers` joins them) without any input taken,
  // unless the number was left to the pool: then the batch runs on the
  // workers that did start, if any did. The queues of the workers that never
  // came stay empty, and the started ones take every range from the first.
  try {
    for (std::size_t i = 0; i < threads; ++i) {
      auto worker = start_worker([&pool, i] { pool.run_worker(i); });
      if (!worker) {
        if (jobs == 0 && !workers.empty()) break;
        pool.release(false);
        return std::unexpected(worker.error());
      }
      workers.push_back(std::move(*worker));
    }
  } catch (...) {
    pool.release(false);
    throw;
  }
  pool.release(true);
  for (StackThread& w : workers) {
    // run_worker lets nothing escape; anything that does is the pool's own fault.
    ensure(w.join() == nullptr, "a pool worker ended by an exception of its own");
  }
  if (std::exception_ptr failure = pool.first_failure()) std::rethrow_exception(failure);
  return {};
}

}  // namespace qm
