#pragma once
// Reading the files of a batch whole, before any analysis.

#include <expected>
#include <string>
#include <string_view>

#include "support/pod_array.hpp"

namespace qm {

// A file's bytes, held in blocks of the block pool (or mapped) rather than in
// the allocator's heap: a batch reads all its files before analysing them, and
// their memory goes back to the system at the end of the call instead of
// staying in the calling thread's heap.
using FileBytes = PodArray<char>;

// The file's bytes, or the text that says why it cannot be read. A path that
// holds a NUL character is never opened (that would open the path cut at the
// NUL); a path that is not a regular file (a directory, a FIFO, a device, a
// socket) is refused without waiting or reading, so no path can block the
// caller or fill its memory. A file too large to hold is the system's text for
// ENOMEM.
std::expected<FileBytes, std::string> read_input_file(std::string_view path);

}  // namespace qm
