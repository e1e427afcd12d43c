#pragma once
// What every fuzz target shares: libFuzzer's start-up hook, which gives the
// main thread the stack of an analysis thread (big_stack.hpp), the report of a
// finding, and the formatter's settings for an input. Included by exactly one
// source file per target.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "big_stack.hpp"
#include "source_text.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
  qm_fuzz::ensure_big_stack(*argv);
  return 0;
}

namespace qm_fuzz {

// Prints what broke and aborts, which libFuzzer records as a finding.
[[noreturn]] inline void report_finding(const char* target, const char* what) {
  std::fprintf(stderr, "%s: %s\n", target, what);
  std::abort();
}

// The formatter's settings for an input: a width (or none) and the hug flag,
// chosen from the first byte and the input's size, so that the mutations of
// any seed try them all.
struct FormatChoice {
  std::optional<std::uint64_t> width;
  bool hug = false;
};

inline FormatChoice format_choice(const std::uint8_t* data, std::size_t size) {
  static constexpr std::optional<std::uint64_t> WIDTHS[] = {88, std::nullopt, 40, 50, 60, 79, 120, 200};
  const std::size_t k = (data[0] / 3 + size) % 16;
  return {WIDTHS[k % 8], k >= 8};
}

}  // namespace qm_fuzz
