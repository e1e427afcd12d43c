#pragma once
// The results of the module's functions as Python objects: None, or lists of
// (path, line, column, code, severity, message) tuples. The interpreter builds
// them; one it cannot create for want of memory raises its MemoryError, any
// other refusal is an internal failure (thrown).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/source/diagnostic.hpp"
#include "module/python_api.hpp"
#include "support/pod_array.hpp"

namespace qm::py {

// A file's result packed into one block by the thread that produced it: a
// batch keeps every file's result until the pool is dropped, and a packed one
// takes a third of the memory of its diagnostics, comes from the block pool
// (given back at the end of the call) rather than the allocator's heaps, and
// is freed in one piece once converted. Each entry holds the path only where
// it differs from the entry before, and its message only where no earlier
// entry of the file has it (a quarter of the messages of the standard
// library's findings repeat one of their file).
class PackedResult {
 public:
  // None.
  PackedResult() = default;
  explicit PackedResult(const std::vector<Diagnostic>& diagnostics);
  static PackedResult of(const FileResult& result);

  bool is_none() const { return none_; }
  // The number of entries.
  std::size_t size() const { return size_; }

  struct Entry {
    std::optional<std::string_view> path;  // none: the path of the entry before
    uint64_t line = 0;
    uint64_t column = 0;
    std::string_view code;
    std::string_view severity;
    std::string_view message;
    std::optional<std::size_t> message_of;  // the earlier entry with this message
  };

  // Reads the entries in order (as many as size()).
  class Reader {
   public:
    explicit Reader(const PackedResult& result) : in_(result.bytes_.data()) {}
    Entry next();

   private:
    const char* in_;
  };

 private:
  bool none_ = true;
  std::size_t size_ = 0;
  PodArray<char> bytes_;
};

// The str of a result's text (a formatted source).
PyObject* result_text(std::string_view text);

// None, or the list of a file's tuples.
PyObject* file_result_to_python(const FileResult& result);

// The list of a batch's results in input order; each file's result is freed
// once converted.
PyObject* file_results_to_python(std::vector<PackedResult>&& results);

}  // namespace qm::py
