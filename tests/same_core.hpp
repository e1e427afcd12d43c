#pragma once
// Keeps the calling thread, and every thread it starts meanwhile, on the
// processor it runs on now, for the life of the object. The growth tests
// compare the processor time of a run at n with one at n/4: on a machine whose
// processors run at different speeds (shared virtual machines often have fast
// and slow ones, half again apart), two runs that land on different processors
// skew that ratio by the difference, whatever the work.

#include <sched.h>

namespace qm::test {

class SameCore {
 public:
  SameCore() {
    if (sched_getaffinity(0, sizeof saved_, &saved_) != 0) return;
    const int cpu = sched_getcpu();
    if (cpu < 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~SameCore() {
    if (pinned_) sched_setaffinity(0, sizeof saved_, &saved_);
  }
  SameCore(const SameCore&) = delete;
  SameCore& operator=(const SameCore&) = delete;

 private:
  cpu_set_t saved_{};
  bool pinned_ = false;
};

}  // namespace qm::test
