#pragma once
// Counted work, read by the growth tests: how many steps each pass took, a step
// being the unit of work the pass does per element (a rule entered, a node
// visited, a byte scanned, a list element examined). A pass counts in a plain
// integer of its own where the work is done (a WorkSteps, or a member it
// already has) and adds its total to a WorkCounter once, when it ends: the
// counting costs an addition per step and one uncontended atomic addition per
// pass.
// Counters are process-wide (passes run on any thread) and never reset; a test
// reads the difference over a call.
//
//   WorkCounter SCOPE_WALK_STEPS("scope walk steps");   // one per kind of step
//   ...
//   WorkSteps steps(SCOPE_WALK_STEPS);                   // in the pass
//   for (...) { ++steps; ... }                           // added on leaving

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qm {

class WorkCounter {
 public:
  // A counter named `name` (a literal), listed among all counters for the life
  // of the process. Counters are objects of static storage duration.
  explicit WorkCounter(std::string_view name) noexcept;
  WorkCounter(const WorkCounter&) = delete;
  WorkCounter& operator=(const WorkCounter&) = delete;

  void add(std::uint64_t steps) noexcept {
    shards_[this_thread_shard()].total.fetch_add(steps, std::memory_order_relaxed);
  }
  std::uint64_t total() const noexcept;
  std::string_view name() const noexcept { return name_; }

  // The counters of the process as a list: the first, then each one's next
  // (null after the last), in no particular order.
  static const WorkCounter* first() noexcept;
  const WorkCounter* next() const noexcept { return next_; }

 private:
  // Threads add to shards of their own (by the order in which they first
  // counted), so that passes ending at once on many threads do not contend
  // for one cache line.
  static constexpr std::size_t SHARDS = 16;
  struct alignas(64) Shard {
    std::atomic<std::uint64_t> total{0};
  };
  static std::size_t this_thread_shard() noexcept;

  std::string_view name_;
  std::array<Shard, SHARDS> shards_;
  const WorkCounter* next_;
};

// The steps of one pass, added to their counter when the object ends (or is
// assigned over). Moving one hands its steps over; a copy starts from none.
class WorkSteps {
 public:
  explicit WorkSteps(WorkCounter& counter) noexcept : counter_(&counter) {}
  WorkSteps(const WorkSteps& other) noexcept : counter_(other.counter_) {}
  WorkSteps(WorkSteps&& other) noexcept : counter_(other.counter_), steps_(other.steps_) { other.steps_ = 0; }
  WorkSteps& operator=(const WorkSteps& other) noexcept {
    if (this != &other) {
      flush();
      counter_ = other.counter_;
    }
    return *this;
  }
  WorkSteps& operator=(WorkSteps&& other) noexcept {
    if (this != &other) {
      flush();
      counter_ = other.counter_;
      steps_ = other.steps_;
      other.steps_ = 0;
    }
    return *this;
  }
  ~WorkSteps() { flush(); }

  WorkSteps& operator++() noexcept {
    ++steps_;
    return *this;
  }
  WorkSteps& operator+=(std::uint64_t n) noexcept {
    steps_ += n;
    return *this;
  }
  std::uint64_t steps() const noexcept { return steps_; }

 private:
  void flush() noexcept {
    if (steps_ != 0) counter_->add(steps_);
    steps_ = 0;
  }

  WorkCounter* counter_;
  std::uint64_t steps_ = 0;
};

}  // namespace qm
