#pragma once
// The analysis threads of the module's calls: a single-file job runs on a
// thread with the analysis stack while the calling thread waits, and whatever
// ended the job is raised again on the calling thread; a batch's pool takes its
// workers from the same threads. The threads are kept between calls (started
// on first use), so that a small call costs no thread start; each gives back
// the storage of its work when the work ends.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "support/stack_thread.hpp"

namespace qm {

// Runs `job` on a kept thread with the analysis stack and waits for it. An
// exception that ends the job (the internal failure above all) is rethrown
// here. A thread that cannot be started (address-space or process limits) is
// a condition of the machine, not a broken invariant: ThreadStartError, with
// the job not run.
std::expected<void, ThreadStartError> run_analysis_job(const std::function<void()>& job);

// run_analysis_job for a job with a value: gives that value.
template <class Job>
std::expected<std::invoke_result_t<Job&>, ThreadStartError> run_analysis_thread(Job&& job) {
  using Result = std::invoke_result_t<Job&>;
  if constexpr (std::is_void_v<Result>) {
    return run_analysis_job(job);
  } else {
    std::optional<Result> result;
    auto ran = run_analysis_job([&] { result.emplace(job()); });
    if (!ran) return std::unexpected(ran.error());
    return std::move(*result);
  }
}

// The text of every module call whose analysis thread or pool worker cannot
// be started: "an analysis thread cannot be started: " and the system's
// description of the error.
std::string thread_start_message(const ThreadStartError& error);

// Starts a pool worker on a kept thread with the analysis stack (the pool's
// WorkerStarter).
std::expected<StackThread, ThreadStartError> start_kept_analysis_worker(std::function<void()> work);

// Whether the block pool holds more free memory than its reserve: a cheap
// test for the end of every call.
bool call_memory_to_give_back() noexcept;
// At the end of a call: gives back to the system the memory of the block pool
// beyond its reserve.
void give_back_call_memory() noexcept;

}  // namespace qm
