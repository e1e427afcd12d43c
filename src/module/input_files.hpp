#pragma once
// Reading the files of a batch whole, before any analysis.

#include <expected>
#include <string>
#include <string_view>

namespace qm {

// The file's bytes, or the text that says why it cannot be read. A path that
// holds a NUL character is never opened (that would open the path cut at the
// NUL); a path that is not a regular file (a directory, a FIFO, a device, a
// socket) is refused without waiting or reading, so no path can block the
// caller or fill its memory. A file too large to hold is the system's text for
// ENOMEM.
std::expected<std::string, std::string> read_input_file(std::string_view path);

}  // namespace qm
