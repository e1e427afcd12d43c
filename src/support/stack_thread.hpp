#pragma once
// Running work on threads of their own with a chosen stack size. The parser, the
// release of a tree and every walker of it recurse once per level of nesting in
// the source, so analysis runs on threads with large stacks rather than on
// whatever thread the caller has.

#include <cstddef>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace qm {

// The stack of the analysis threads.
inline constexpr std::size_t ANALYSIS_STACK_BYTES = std::size_t{64} << 20;

// The thread could not be created (or given that stack): `code` is the
// system's error number (EAGAIN when threads or memory run short, EINVAL for a
// stack size the system refuses).
struct ThreadStartError {
  int code;

  // The system's description of the error ("Resource temporarily unavailable").
  std::string description() const;
};

struct KeptThread;

// A started thread that runs one piece of work; joined by `join` or, at the
// latest, when it is destroyed. An exception that leaves the work is kept for
// the owner (`thrown`).
class StackThread {
 public:
  // Starts `work` on a new thread whose stack holds `stack_bytes`. A thread that
  // cannot be created is a condition of the machine, not a fault of the code,
  // so it is a value: ThreadStartError, with `work` not run.
  static std::expected<StackThread, ThreadStartError> start(std::size_t stack_bytes,
                                                            std::function<void()> work);

  // As `start`, on a thread that is kept between pieces of work: an idle kept
  // thread with that stack size when there is one, else a new one. Once the
  // work is joined the thread waits for the next piece; up to one idle thread
  // per logical processor is kept, a thread beyond that ends, and so does one
  // left idle for two seconds. Between two pieces the thread gives back the
  // pages of its stack below its waiting frame, so a deep recursion leaves no
  // resident memory behind. The kept threads hold nothing across fork(): the
  // child starts its own.
  static std::expected<StackThread, ThreadStartError> start_kept(std::size_t stack_bytes,
                                                                 std::function<void()> work);

  StackThread(StackThread&&) noexcept;
  StackThread& operator=(StackThread&&) = delete;
  ~StackThread();

  // Waits until the work has ended; then gives what it threw, if anything.
  std::exception_ptr join();

 private:
  struct State;
  static void* run(void* state);
  explicit StackThread(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Runs `work` to completion on a new thread whose stack holds `stack_bytes`, and
// returns once it has finished. An exception that leaves `work` is rethrown
// here, on the caller's thread. A thread that cannot be created is
// ThreadStartError, with `work` not run.
std::expected<void, ThreadStartError> run_with_stack(std::size_t stack_bytes,
                                                     const std::function<void()>& work);

// The number of kept threads that are idle now (for tests).
std::size_t idle_kept_threads();

}  // namespace qm
