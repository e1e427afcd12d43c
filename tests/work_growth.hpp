#pragma once
// The growth tests' measure: the steps that the code's work counters
// (support/work_counter.hpp) count over a call, compared between an input and
// one `scale` times larger. Counts do not depend on the machine or on what else
// runs on it, so each comparison is made once: a count may grow at most
// GROWTH_MARGIN times faster than the input (linear work grows as the input
// does or slower, work of n log n steps some 10 to 20 per cent faster at the
// sizes tested, quadratic work `scale` times faster).

#include <cstdint>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "support/work_counter.hpp"

namespace qm::test {

inline constexpr double GROWTH_MARGIN = 1.25;
// Steps a count may exceed its bound by: room for counts near zero, where one
// step more or less is a large share.
inline constexpr std::uint64_t GROWTH_SLACK = 64;

// Counter name to steps.
using WorkCounts = std::map<std::string, std::uint64_t, std::less<>>;

// Every counter's total so far.
inline WorkCounts work_totals() {
  WorkCounts out;
  for (const WorkCounter* c = WorkCounter::first(); c != nullptr; c = c->next()) out[std::string(c->name())] += c->total();
  return out;
}

// The steps counted while `run` ran, for the counters that moved. `run` may
// start threads of its own; nothing else may run meanwhile.
template <class Run>
WorkCounts work_of(Run&& run) {
  const WorkCounts before = work_totals();
  std::forward<Run>(run)();
  WorkCounts out;
  for (const auto& [name, total] : work_totals()) {
    const auto it = before.find(name);
    const std::uint64_t moved = total - (it == before.end() ? 0 : it->second);
    if (moved != 0) out[name] = moved;
  }
  return out;
}

inline std::string work_text(const WorkCounts& counts) {
  std::ostringstream out;
  for (const auto& [name, steps] : counts) out << (out.tellp() > 0 ? ", " : "") << name << " " << steps;
  return counts.empty() ? "no work counted" : out.str();
}

// Empty when the work grows linearly from `small` to `large`, counted over an
// input `scale` times larger, some work was counted, and every counter named
// in `expected` moved in both; otherwise what went wrong, for the test's
// message.
inline std::string work_growth_problems(const WorkCounts& small, const WorkCounts& large,
                                        std::initializer_list<std::string_view> expected, double scale = 4) {
  std::ostringstream out;
  if (large.empty()) out << "no work counted; ";
  for (std::string_view name : expected) {
    if (!small.contains(name) || !large.contains(name)) out << "no " << name << " counted; ";
  }
  for (const auto& [name, steps] : large) {
    const auto it = small.find(name);
    const std::uint64_t before = it == small.end() ? 0 : it->second;
    const double bound = scale * GROWTH_MARGIN * static_cast<double>(before) + GROWTH_SLACK;
    if (static_cast<double>(steps) > bound) out << name << " grew from " << before << " to " << steps << "; ";
  }
  const std::string problems = out.str();
  if (problems.empty()) return {};
  return problems + "(" + work_text(small) + " | " + work_text(large) + ")";
}

}  // namespace qm::test
