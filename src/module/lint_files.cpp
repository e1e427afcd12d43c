/*
 * Binds the Python arguments of lint_files, turns its snapshots into views that borrow the
 * caller's str and bytes objects, and lints each snapshot on a worker pool with the interpreter
 * lock released. The workers only read those views and the shared settings; each packs its file's
 * result, so no Python object is created off the lock. Once without_lock returns, the packed
 * results are converted into one list in input order. A worker thread that cannot start becomes a
 * Python error instead of a result.
 */
#include "module/lint_files.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lib/analysis_thread.hpp"
#include "engine/lint/lint_road.hpp"
#include "module/call_support.hpp"
#include "module/conversion.hpp"
#include "module/result_conversion.hpp"
#include "support/work_pool.hpp"

namespace qm::py {

namespace {

// One snapshot of the call: views of the str and the bytes of its tuple. The
// reference to the tuple keeps both alive, unchanged, until the call returns,
// so the texts are read where they are instead of being copied.
struct SnapshotView {
  Ref tuple;
  std::string_view path;
  std::string_view bytes;
};

// A sequence other than a str of (str, bytes) tuples.
std::optional<std::vector<SnapshotView>> snapshot_list_of(PyObject* object) {
  // sequence_iterator sets hint, and it only sizes the reservation; the loop still takes as many
  // items as the iterator yields.
  std::size_t hint = 0;
  Ref iterator = sequence_iterator(object, hint);
  if (!iterator) return std::nullopt;
  std::vector<SnapshotView> snapshots;
  snapshots.reserve(hint);
  // PyIter_Next gives null both at the end and on an error, so the loop stops either way and
  // PyErr_Occurred afterwards tells the two apart.
  while (Ref item{PyIter_Next(iterator.get())}) {
    if (!PyTuple_Check(item.get())) {
      raise_downcast_error(item.get(), "tuple");
      return std::nullopt;
    }
    const Py_ssize_t length = PyTuple_Size(item.get());
    if (length != 2) {
      PyErr_SetString(PyExc_ValueError,
                      fmt::format("expected tuple of length 2, but got tuple of length {}", length).c_str());
      return std::nullopt;
    }
    const std::optional<std::string_view> path = text_of(PyTuple_GetItem(item.get(), 0));
    if (!path) return std::nullopt;
    const std::optional<std::string_view> bytes = bytes_of(PyTuple_GetItem(item.get(), 1));
    if (!bytes) return std::nullopt;
    snapshots.push_back({std::move(item), *path, *bytes});
  }
  if (PyErr_Occurred()) return std::nullopt;
  return snapshots;
}

constexpr std::array<const char*, 4> LINT_FILES_PARAMETERS = {"snapshots", "select", "ignore", "jobs"};
// The 3 matches the three leading parameters that the body converts without a null check; jobs,
// the fourth, is tested for null before it is converted.
constexpr Signature LINT_FILES{"lint_files", LINT_FILES_PARAMETERS, 3};

}  // namespace

PyObject* lint_files(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    std::array<PyObject*, 4> bound{};
    if (!bind_arguments(LINT_FILES, args, nargs, kwnames, bound)) return nullptr;
    const std::optional<std::vector<SnapshotView>> snapshots =
        convert_parameter("snapshots", bound[0], snapshot_list_of);
    if (!snapshots) return nullptr;
    std::optional<std::vector<std::string>> select = convert_parameter("select", bound[1], text_list_of);
    if (!select) return nullptr;
    std::optional<std::vector<std::string>> ignore = convert_parameter("ignore", bound[2], text_list_of);
    if (!ignore) return nullptr;
    // Starts at 0, which the function's doc gives as one thread per core, so an omitted jobs still
    // passes the has-value check below.
    std::optional<uint64_t> jobs = 0;
    if (bound[3] != nullptr) jobs = convert_parameter("jobs", bound[3], unsigned_of);
    if (!jobs) return nullptr;
    const Settings settings = lint_road_settings(std::move(*select), std::move(*ignore));

    // Everything the workers touch is captured by reference and only read; the expected value
    // carries a ThreadStartError if the pool could not start.
    auto results = without_lock([&] {
      return parallel_map(
          snapshots->size(), *jobs,
          [&](std::size_t i) {
            const SnapshotView& snapshot = (*snapshots)[i];
            // PackedResult::of packs a file without a result (one that does not compile) as None.
            return PackedResult::of(lint_snapshot(snapshot.path, snapshot.bytes, settings));
          },
          start_kept_analysis_worker);
    });
    if (!results) {
      raise_thread_start_error(results.error());
      return nullptr;
    }
    // The results are moved in so that each file's packed block can be freed as soon as it is
    // converted.
    return file_results_to_python(std::move(*results));
  });
}

}  // namespace qm::py
