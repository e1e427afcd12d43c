#include "engine/lib/analysis_thread.hpp"

#include "support/internal_failure.hpp"
#include "support/stack_thread.hpp"

namespace qm {

void run_analysis_job(const std::function<void()>& job) {
  auto ran = run_with_stack(ANALYSIS_STACK_BYTES, job);
  if (!ran) throw InternalFailure("an analysis thread can be started: " + ran.error().description());
}

}  // namespace qm
