/*
 * Each WorkCounter puts itself at the head of a process-wide list when it is constructed. Its
 * additions are spread over per-thread shards, and total sums them.
 */
#include "support/work_counter.hpp"

namespace qm {

namespace {

// Constant-initialised, so it is null before any counter's constructor runs.
constinit const WorkCounter* all_counters = nullptr;

constinit std::atomic<std::size_t> threads_counting{0};

}  // namespace

WorkCounter::WorkCounter(std::string_view name) noexcept : name_(name), next_(all_counters) {
  all_counters = this;
}

std::uint64_t WorkCounter::total() const noexcept {
  std::uint64_t sum = 0;
  for (const Shard& s : shards_) sum += s.total.load(std::memory_order_relaxed);
  return sum;
}

std::size_t WorkCounter::this_thread_shard() noexcept {
  constexpr std::size_t UNSET = SIZE_MAX;
  thread_local std::size_t shard = UNSET;
  // A thread's first count fixes its shard by arrival order: the seventeenth thread gets 16 % 16,
  // shard 0.
  if (shard == UNSET) shard = threads_counting.fetch_add(1, std::memory_order_relaxed) % SHARDS;
  return shard;
}

const WorkCounter* WorkCounter::first() noexcept { return all_counters; }

}  // namespace qm
