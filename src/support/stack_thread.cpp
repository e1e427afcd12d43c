#include "support/stack_thread.hpp"

#include <cxxabi.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace qm {

// A thread kept between pieces of work: its owner hands it one piece and
// waits until it is done; in between the thread waits on the shelf below.
struct KeptThread {
  explicit KeptThread(std::size_t stack) : stack_bytes(stack) {}

  const std::size_t stack_bytes;
  std::mutex mutex;
  std::condition_variable changed;
  std::function<void()> work;  // handed over and not yet taken
  bool has_work = false;
  bool done = false;
  bool quit = false;
  std::exception_ptr thrown;
};

namespace {

// The idle kept threads, at most `limit` of them. Made once and never
// destroyed, like the records of the threads: an idle thread waits on its
// record through the process's exit.
struct Shelf {
  std::mutex mutex;
  std::vector<KeptThread*> idle;
  std::size_t limit = std::max(1u, std::thread::hardware_concurrency());
};

Shelf& shelf() {
  static Shelf* const made = [] {
    auto* s = new Shelf;
    s->idle.reserve(s->limit);
    // The child of a fork has none of the parent's threads: it forgets their
    // records (the lock, held across the fork, is free and consistent there).
    pthread_atfork([] { shelf().mutex.lock(); }, [] { shelf().mutex.unlock(); },
                   [] {
                     shelf().idle.clear();
                     shelf().mutex.unlock();
                   });
    return s;
  }();
  return *made;
}

// How long a kept thread waits for its next piece of work before it ends: calls
// in quick succession (a loop over files, an editor's checks as the user
// types) find it there, and a process that has stopped calling is left with
// no thread of the module's (a fork() in it then has no threads to warn of).
constexpr std::chrono::seconds KEPT_THREAD_IDLE_TIME{2};

// Pages of the stack just below a kept thread's waiting frame that stay mapped
// between pieces of work: a small call's recursion finds them in place.
constexpr std::uintptr_t KEPT_STACK_BYTES = std::uintptr_t{256} << 10;

// Gives back the pages of the calling thread's stack from `low` to
// KEPT_STACK_BYTES below this frame.
void trim_stack(std::uintptr_t low) noexcept {
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  char here = 0;
  const std::uintptr_t frame = reinterpret_cast<std::uintptr_t>(&here);
  if (low == 0 || frame < low + KEPT_STACK_BYTES) return;
  const std::uintptr_t end = (frame - KEPT_STACK_BYTES) & ~(page - 1);
  if (end > low) (void)madvise(reinterpret_cast<void*>(low), end - low, MADV_DONTNEED);
}

// The lowest address of the calling thread's stack, 0 when unknown.
std::uintptr_t stack_low() noexcept {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* address = nullptr;
  std::size_t size = 0;
  const int rc = pthread_attr_getstack(&attr, &address, &size);
  pthread_attr_destroy(&attr);
  return rc == 0 ? reinterpret_cast<std::uintptr_t>(address) : 0;
}

// Takes an idle thread off the shelf, if it is still there: false when an
// owner has taken it meanwhile (and is about to hand it work).
bool leave_shelf(KeptThread* kept) {
  Shelf& s = shelf();
  std::lock_guard lock(s.mutex);
  auto it = std::find(s.idle.begin(), s.idle.end(), kept);
  if (it == s.idle.end()) return false;
  s.idle.erase(it);
  return true;
}

void* kept_thread_loop(void* arg) {
  auto* kept = static_cast<KeptThread*>(arg);
  const std::uintptr_t low = stack_low();
  std::unique_lock lock(kept->mutex);
  for (;;) {
    if (!kept->changed.wait_for(lock, KEPT_THREAD_IDLE_TIME, [&] { return kept->has_work || kept->quit; })) {
      // Idle for long: the thread ends, unless an owner has just taken it.
      lock.unlock();
      const bool left = leave_shelf(kept);
      lock.lock();
      if (left) break;
      continue;
    }
    if (kept->quit) break;
    std::function<void()> work = std::move(kept->work);
    kept->has_work = false;
    lock.unlock();
    std::exception_ptr thrown;
    try {
      work();
    } catch (abi::__forced_unwind&) {
      throw;
    } catch (...) {
      thrown = std::current_exception();
    }
    work = nullptr;
    lock.lock();
    kept->thrown = std::move(thrown);
    kept->done = true;
    kept->changed.notify_all();
    lock.unlock();
    trim_stack(low);
    lock.lock();
  }
  lock.unlock();
  delete kept;
  return nullptr;
}

// An idle kept thread with that stack size, taken off the shelf, or null.
KeptThread* take_idle(std::size_t stack_bytes) {
  Shelf& s = shelf();
  std::lock_guard lock(s.mutex);
  for (auto it = s.idle.rbegin(); it != s.idle.rend(); ++it) {
    if ((*it)->stack_bytes != stack_bytes) continue;
    KeptThread* kept = *it;
    s.idle.erase(std::next(it).base());
    return kept;
  }
  return nullptr;
}

// Puts a thread whose work is joined back on the shelf, or ends it when the
// shelf is full.
void shelve(KeptThread* kept) noexcept {
  Shelf& s = shelf();
  {
    std::lock_guard lock(s.mutex);
    if (s.idle.size() < s.limit) {
      s.idle.push_back(kept);  // within the reserved capacity: cannot throw
      return;
    }
  }
  // Notified with the lock held: the thread deletes its record as soon as it
  // sees `quit`, which it cannot before the lock is released.
  std::lock_guard lock(kept->mutex);
  kept->quit = true;
  kept->changed.notify_all();
}

// Creates a thread with the stack size running `start` on `arg`.
int create_thread(std::size_t stack_bytes, bool detached, void* (*start)(void*), void* arg, pthread_t& thread) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return rc;
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  if (rc == 0 && detached) rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (rc == 0) rc = pthread_create(&thread, &attr, start, arg);
  pthread_attr_destroy(&attr);
  return rc;
}

}  // namespace

// The work of a thread of its own, or the kept thread that runs it.
struct StackThread::State {
  std::function<void()> work;
  std::exception_ptr thrown;
  pthread_t thread{};
  KeptThread* kept = nullptr;
  bool joined = false;
};

void* StackThread::run(void* arg) {
  auto* state = static_cast<State*>(arg);
  try {
    state->work();
  } catch (abi::__forced_unwind&) {
    throw;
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
  if (int rc = create_thread(stack_bytes, false, run, state.get(), state->thread); rc != 0) {
    return std::unexpected(ThreadStartError{rc});
  }
  return StackThread(std::move(state));
}

std::expected<StackThread, ThreadStartError> StackThread::start_kept(std::size_t stack_bytes,
                                                                     std::function<void()> work) {
  auto state = std::make_unique<State>();
  KeptThread* kept = take_idle(stack_bytes);
  if (kept == nullptr) {
    auto made = std::make_unique<KeptThread>(stack_bytes);
    pthread_t thread{};
    if (int rc = create_thread(stack_bytes, true, kept_thread_loop, made.get(), thread); rc != 0) {
      return std::unexpected(ThreadStartError{rc});
    }
    kept = made.release();  // the thread deletes it when it ends
  }
  {
    std::lock_guard lock(kept->mutex);
    kept->work = std::move(work);
    kept->has_work = true;
    kept->done = false;
    kept->changed.notify_all();
  }
  state->kept = kept;
  return StackThread(std::move(state));
}

std::exception_ptr StackThread::join() {
  if (!state_->joined) {
    if (KeptThread* kept = state_->kept) {
      {
        std::unique_lock lock(kept->mutex);
        kept->changed.wait(lock, [&] { return kept->done; });
        state_->thrown = std::move(kept->thrown);
        kept->thrown = nullptr;
        kept->done = false;
      }
      state_->kept = nullptr;
      shelve(kept);
    } else {
      pthread_join(state_->thread, nullptr);
    }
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

std::size_t idle_kept_threads() {
  Shelf& s = shelf();
  std::lock_guard lock(s.mutex);
  return s.idle.size();
}

}  // namespace qm
