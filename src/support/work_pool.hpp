#pragma once
// A work-stealing pool built for one batch and dropped when the batch is done.
// Its workers are threads with the analysis stack; the calling thread waits.
// The inputs are split in halves, recursively, down to single inputs; a
// worker keeps the halves it splits off in its own queue and works through
// them newest first, and a worker whose queue is empty takes the oldest (the
// largest) range from another worker's queue. Each result goes to its input's
// slot, so the results keep the input order whatever the order of completion.

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/stack_thread.hpp"

namespace qm {

// How the pool starts one worker: the stack size and the work. Tests replace it
// to see, or to fail, the starting of threads.
using WorkerStarter = std::function<std::expected<StackThread, ThreadStartError>(std::function<void()>)>;

// Starts workers with the analysis stack.
std::expected<StackThread, ThreadStartError> start_analysis_worker(std::function<void()> work);

// The number of workers for `inputs` inputs: `jobs`, or with `jobs` 0 one per
// logical processor; never more than there are inputs.
std::size_t pool_thread_count(std::size_t jobs, std::size_t inputs);

// Runs `work` once for each index below `inputs` on pool_thread_count(jobs,
// inputs) workers and returns after every worker has stopped. The first
// exception that leaves `work` stops the batch (no worker starts another input)
// and is rethrown here. A worker thread that cannot be started (the system's
// limits on threads or on address space) is ThreadStartError: the workers
// already started are stopped before they take any input, and `work` runs for
// none. With `jobs` 0 the count is the pool's own choice, so there it is an
// error only for the first worker: the batch runs on those that started.
std::expected<void, ThreadStartError> run_pool(std::size_t inputs, std::size_t jobs,
                                               const std::function<void(std::size_t)>& work,
                                               const WorkerStarter& start_worker = start_analysis_worker);

// run_pool that keeps each call's result in the slot of its index.
template <class Work, class Result = std::invoke_result_t<const Work&, std::size_t>>
std::expected<std::vector<Result>, ThreadStartError> parallel_map(
    std::size_t inputs, std::size_t jobs, const Work& work,
    const WorkerStarter& start_worker = start_analysis_worker) {
  std::vector<std::optional<Result>> slots(inputs);
  auto ran = run_pool(
      inputs, jobs, [&](std::size_t i) { slots[i].emplace(work(i)); }, start_worker);
  if (!ran) return std::unexpected(ran.error());
  std::vector<Result> results;
  results.reserve(inputs);
  for (std::optional<Result>& slot : slots) results.push_back(std::move(*slot));
  return results;
}

}  // namespace qm
