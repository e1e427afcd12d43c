#pragma once
// The stack size of the calling thread, for the tests of threads started with a
// chosen stack.

#include <pthread.h>

#include <cstddef>

namespace qm::test {

inline std::size_t own_stack_size() {
  std::size_t stack = 0;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
  }
  return stack;
}

}  // namespace qm::test
