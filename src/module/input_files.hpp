#pragma once
// Reading the files of a batch whole, before any analysis.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/pod_array.hpp"

namespace qm {

// The files of a batch, read whole one after another into large blocks of the
// block pool rather than the allocator's heap: one block serves many files, so
// that reading costs no allocation per file and its pages are mapped in 2 MiB
// at a time; a file too large to share a block has blocks of its own. All is
// freed with the store, at the end of the call, and the block pool then gives
// the memory back to the system.
class FileStore {
 public:
  FileStore() = default;
  FileStore(const FileStore&) = delete;
  FileStore& operator=(const FileStore&) = delete;
  ~FileStore();

  // The file's bytes, valid as long as the store, or the text that says why it
  // cannot be read. A path that holds a NUL character is never opened (that
  // would open the path cut at the NUL); a path that is not a regular file (a
  // directory, a FIFO, a device, a socket) is refused without waiting or
  // reading, so no path can block the caller or fill its memory. A file too
  // large to hold is the system's text for ENOMEM. A file that grows while it
  // is read is read on to its end.
  std::expected<std::string_view, std::string> read(std::string_view path);

 private:
  std::expected<std::string_view, std::string> read_file(std::string_view path);

  std::vector<std::pair<char*, std::size_t>> blocks_;  // shared blocks and their sizes
  char* free_ = nullptr;                               // the rest of the last shared block
  std::size_t left_ = 0;
  std::vector<PodArray<char>> own_;  // the files with blocks of their own
};

}  // namespace qm
