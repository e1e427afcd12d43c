/*
 * Checks the list of WorkCounters and how WorkSteps batches steps: a WorkSteps adds its pending
 * steps to its counter's total only when it ends or is assigned over, a move carries the pending
 * steps, a copy starts from none, and totals from many threads add up exactly.
 */
#include "support/work_counter.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace qm {
namespace {

// Defined at namespace scope, so it is constructed before main and is already listed when the
// tests run.
WorkCounter TEST_STEPS("work counter test steps");

// Walks the list from first() through next() until null; a result of 1 shows the counter is listed
// once.
std::size_t listed(std::string_view name) {
  std::size_t n = 0;
  for (const WorkCounter* c = WorkCounter::first(); c != nullptr; c = c->next()) n += c->name() == name;
  return n;
}

TEST(WorkCounter, ListedOnceByName) {
  EXPECT_EQ(listed("work counter test steps"), 1u);
  EXPECT_EQ(listed("no such steps"), 0u);
}

TEST(WorkCounter, StepsReachTheCounterWhenTheyEnd) {
  // Totals are compared as differences from before, since other tests add to the same counter.
  const std::uint64_t before = TEST_STEPS.total();
  {
    WorkSteps steps(TEST_STEPS);
    ++steps;
    steps += 4;
    EXPECT_EQ(steps.steps(), 5u);
    EXPECT_EQ(TEST_STEPS.total(), before);
  }
  EXPECT_EQ(TEST_STEPS.total(), before + 5);
}

TEST(WorkCounter, MovingHandsStepsOverAndCopyingStartsFromNone) {
  const std::uint64_t before = TEST_STEPS.total();
  {
    WorkSteps a(TEST_STEPS);
    a += 3;
    WorkSteps b(std::move(a));
    EXPECT_EQ(b.steps(), 3u);
    WorkSteps c(b);
    EXPECT_EQ(c.steps(), 0u);
    c += 2;
    b = std::move(c);  // b's own 3 steps are counted now, c's 2 later
    EXPECT_EQ(TEST_STEPS.total(), before + 3);
    EXPECT_EQ(b.steps(), 2u);
    WorkSteps d(TEST_STEPS);
    d += 7;
    d = b;  // d's 7 are counted; d starts again from none
    EXPECT_EQ(TEST_STEPS.total(), before + 10);
    EXPECT_EQ(d.steps(), 0u);
  }
  EXPECT_EQ(TEST_STEPS.total(), before + 12);
}

TEST(WorkCounter, ThreadsAddUp) {
  const std::uint64_t before = TEST_STEPS.total();
  std::vector<std::thread> threads;
  for (int t = 0; t < 40; ++t) {
    threads.emplace_back([] {
      for (int pass = 0; pass < 1000; ++pass) {
        WorkSteps steps(TEST_STEPS);
        steps += 3;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // 40 threads times 1000 passes times 3 steps is 120000, which holds only if no concurrent
  // addition to the total is lost.
  EXPECT_EQ(TEST_STEPS.total(), before + 40u * 1000u * 3u);
}

}  // namespace
}  // namespace qm
