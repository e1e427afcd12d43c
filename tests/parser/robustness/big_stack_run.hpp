#pragma once
// Runs parses the way the system does (on a thread with a 64 MiB stack) and
// counts their work, with a watchdog: a parse still running after the time limit is
// left behind on its detached thread (a runaway parse cannot be stopped) and
// reported as a hang, so one bad input fails its test instead of the binary.

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "support/grammar_version.hpp"
#include "parser/ast/dump.hpp"
#include "parser/grammar/parse.hpp"
#include "../../work_growth.hpp"

namespace qm_test {

inline constexpr std::size_t ANALYSIS_STACK = std::size_t{64} << 20;

// What one parse gave: accepted (with the dump's length when asked for) or the
// syntax error's message, and the work counted over the parse.
struct ParseOutcome {
  bool accepted = false;
  std::string message;
  std::size_t dump_size = 0;
  qm::test::WorkCounts work;
};

// Runs `work` on a fresh thread with a 64 MiB stack; false when it has not
// finished within `limit` (the thread is then abandoned).
inline bool run_on_analysis_stack(std::function<void()> work, std::chrono::seconds limit) {
  struct Shared {
    std::function<void()> work;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
  };
  auto shared = std::make_shared<Shared>();
  shared->work = std::move(work);
  auto* handle = new std::shared_ptr<Shared>(shared);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, ANALYSIS_STACK);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* arg) -> void* {
        std::unique_ptr<std::shared_ptr<Shared>> own(static_cast<std::shared_ptr<Shared>*>(arg));
        Shared& s = **own;
        s.work();
        std::lock_guard lock(s.m);
        s.done = true;
        s.cv.notify_all();
        return nullptr;
      },
      handle);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete handle;
    return false;
  }
  std::unique_lock lock(shared->m);
  bool finished = shared->cv.wait_for(lock, limit, [&] { return shared->done; });
  lock.unlock();
  if (finished) {
    pthread_join(thread, nullptr);
  } else {
    pthread_detach(thread);
  }
  return finished;
}

// Parses `source` at the tier of `minor` through the check road's entry on an
// analysis-sized stack; nothing when it hangs past `limit`.
inline std::optional<ParseOutcome> parse_on_analysis_stack(std::shared_ptr<const std::string> source,
                                                          std::uint32_t minor, bool dump,
                                                          std::chrono::seconds limit) {
  auto outcome = std::make_shared<ParseOutcome>();
  bool finished = run_on_analysis_stack(
      [source, outcome, minor, dump] {
        qm::GRAMMAR_MINOR_VERSION.store(minor);
        outcome->work = qm::test::work_of([&] {
          auto parsed = qm::parse_module_with_comments(*source);
          if (parsed) {
            outcome->accepted = true;
            if (dump) outcome->dump_size = qm::dump_module(parsed->first).size();
          } else {
            outcome->message = parsed.error().message;
          }
        });
      },
      limit);
  if (!finished) return std::nullopt;
  return *outcome;
}

}  // namespace qm_test
