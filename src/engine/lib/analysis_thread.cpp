/*
 * Starts kept threads with the analysis stack for single jobs and pool workers, each body wrapped
 * so the thread's parse workspace is released when the body's scope exits. run_analysis_job blocks
 * on join and rethrows what ended the job; the pool helpers compare warm free bytes with the kept
 * reserve and trim the excess.
 */
#include "engine/lib/analysis_thread.hpp"

#include "parser/grammar/workspace.hpp"
#include "support/big_blocks.hpp"

namespace qm {

namespace {

// Frees what the parser keeps on the thread for its next parse, however the
// work ends: a kept thread holds nothing between calls.
class ReleasesThreadStorage {
 public:
  ReleasesThreadStorage() = default;
  ReleasesThreadStorage(const ReleasesThreadStorage&) = delete;
  ReleasesThreadStorage& operator=(const ReleasesThreadStorage&) = delete;
  ~ReleasesThreadStorage() {
    if (ParseWorkspace* workspace = ParseWorkspace::of_this_thread()) workspace->release();
  }
};

}  // namespace

std::expected<void, ThreadStartError> run_analysis_job(const std::function<void()>& job) {
  // Capturing `job` by reference holds only because join below waits before this frame returns.
  auto thread = StackThread::start_kept(ANALYSIS_STACK_BYTES, [&job] {
    ReleasesThreadStorage releases;
    job();
  });
  if (!thread) return std::unexpected(thread.error());
  if (std::exception_ptr thrown = thread->join()) std::rethrow_exception(thrown);
  return {};
}

std::string thread_start_message(const ThreadStartError& error) {
  return "an analysis thread cannot be started: " + error.description();
}

std::expected<StackThread, ThreadStartError> start_kept_analysis_worker(std::function<void()> work) {
  // Moved in by value: the worker outlives this call, so nothing may be borrowed.
  return StackThread::start_kept(ANALYSIS_STACK_BYTES, [work = std::move(work)] {
    ReleasesThreadStorage releases;
    work();
  });
}

bool call_memory_to_give_back() noexcept { return pool_warm_free_bytes() > POOL_KEPT_BYTES; }

void give_back_call_memory() noexcept {
  (void)trim_block_pool();
}

}  // namespace qm
