#pragma once
// What every fuzz target shares: libFuzzer's start-up hook, which gives the
// main thread the stack of an analysis thread (big_stack.hpp), and the report
// of a finding. Included by exactly one source file per target.

#include <cstdio>
#include <cstdlib>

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

}  // namespace qm_fuzz
