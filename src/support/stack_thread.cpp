#include "support/stack_thread.hpp"

#include <pthread.h>

#include <system_error>

namespace qm {

struct StackThread::State {
  std::function<void()> work;
  std::exception_ptr thrown;
  pthread_t thread{};
  bool joined = false;
};

void* StackThread::run(void* arg) {
  auto* state = static_cast<State*>(arg);
  try {
    state->work();
  } catch (...) {
    state->thrown = std::current_exception();
  }
  return nullptr;
}

std::string ThreadStartError::description() const { return std::system_category().message(code); }

StackThread::StackThread(std::unique_ptr<State> state) : state_(std::move(state)) {}

StackThread::StackThread(StackThread&&) noexcept = default;

std::expected<StackThread, ThreadStartError> StackThread::start(std::size_t stack_bytes,
                                                                std::function<void()> work) {
  auto state = std::make_unique<State>();
  state->work = std::move(work);
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return std::unexpected(ThreadStartError{rc});
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  if (rc == 0) rc = pthread_create(&state->thread, &attr, run, state.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected(ThreadStartError{rc});
  return StackThread(std::move(state));
}

std::exception_ptr StackThread::join() {
  if (!state_->joined) {
    pthread_join(state_->thread, nullptr);
    state_->joined = true;
  }
  return state_->thrown;
}

StackThread::~StackThread() {
  if (state_) join();
}

std::expected<void, ThreadStartError> run_with_stack(std::size_t stack_bytes,
                                                     const std::function<void()>& work) {
  auto thread = StackThread::start(stack_bytes, work);
  if (!thread) return std::unexpected(thread.error());
  if (std::exception_ptr thrown = thread->join()) std::rethrow_exception(thrown);
  return {};
}

}  // namespace qm
