#pragma once
// The system parses on threads with a 64 MiB stack; libFuzzer calls the target
// on the process's main thread, whose stack is bounded by RLIMIT_STACK when the
// process starts. From LLVMFuzzerInitialize, a process started with a smaller
// limit raises it and executes itself again, so that the main thread gets the
// same stack as an analysis thread. QM_FUZZ_STACK_MB changes the size.

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qm_fuzz {

inline void ensure_big_stack(char** argv) {
  rlim_t mb = 64;
  if (const char* env = std::getenv("QM_FUZZ_STACK_MB")) mb = std::strtoul(env, nullptr, 10);
  const rlim_t want = mb << 20;
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= want) return;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < want) {
    std::fprintf(stderr, "fuzz: stack limit %lu KiB cannot be raised to %lu MiB\n",
                 static_cast<unsigned long>(limit.rlim_max >> 10), static_cast<unsigned long>(mb));
    std::exit(1);
  }
  limit.rlim_cur = want;
  if (setrlimit(RLIMIT_STACK, &limit) != 0) return;
  execv("/proc/self/exe", argv);
  std::fprintf(stderr, "fuzz: re-execution failed: %s\n", std::strerror(errno));
  std::exit(1);
}

}  // namespace qm_fuzz
