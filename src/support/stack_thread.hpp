#pragma once
// Running a piece of work on a thread of its own with a chosen stack size. The
// parser, the release of a tree and every walker of it recurse once per level
// of nesting in the source, so analysis runs on threads with large stacks
// rather than on whatever thread the caller has.

#include <cstddef>
#include <expected>
#include <functional>

namespace qm {

// The stack of the analysis threads.
inline constexpr std::size_t ANALYSIS_STACK_BYTES = std::size_t{64} << 20;

// The thread could not be created (or given that stack): `code` is the
// system's error number (EAGAIN when threads or memory run short, EINVAL for a
// stack size the system refuses).
struct ThreadStartError {
  int code;
};

// Runs `work` to completion on a new thread whose stack holds `stack_bytes`, and
// returns once it has finished. An exception that leaves `work` is rethrown
// here, on the caller's thread. A thread that cannot be created is a condition
// of the machine, not a fault of the code, so it is a value: ThreadStartError,
// with `work` not run.
std::expected<void, ThreadStartError> run_with_stack(std::size_t stack_bytes,
                                                     const std::function<void()>& work);

}  // namespace qm
