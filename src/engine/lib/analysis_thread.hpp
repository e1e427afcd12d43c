#pragma once
// The analysis thread of a single-file call: the job runs on a thread of its own
// with the analysis stack while the calling thread waits, and whatever ended
// the job is raised again on the calling thread.

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace qm {

// Runs `job` on a new thread with the analysis stack and waits for it. An
// exception that ends the job (the internal failure above all) is rethrown
// here. A thread that cannot be started is an internal failure whose message
// is "an analysis thread can be started: " and the system's description of the
// error.
void run_analysis_job(const std::function<void()>& job);

// run_analysis_job for a job with a value: gives that value.
template <class Job>
std::invoke_result_t<Job&> run_analysis_thread(Job&& job) {
  using Result = std::invoke_result_t<Job&>;
  if constexpr (std::is_void_v<Result>) {
    run_analysis_job(job);
  } else {
    std::optional<Result> result;
    run_analysis_job([&] { result.emplace(job()); });
    return std::move(*result);
  }
}

}  // namespace qm
