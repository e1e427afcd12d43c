#include "module/input_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

namespace qm {

namespace {

std::string system_error_text(int code) { return std::strerror(code); }

// Beyond this a file is not held (the block arithmetic stays far from overflow).
constexpr std::size_t MAX_FILE_BYTES = std::size_t{1} << 56;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// The bytes of the file, read whole (an allocation that fails throws). A file
// that grows while it is read is read on to its end.
std::expected<FileBytes, std::string> read_whole(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::unexpected("the path holds a NUL character");
  const std::string name(path);
  FileDescriptor file(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return std::unexpected(system_error_text(errno));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return std::unexpected(system_error_text(errno));
  if (S_ISDIR(status.st_mode)) return std::unexpected(system_error_text(EISDIR));
  if (!S_ISREG(status.st_mode)) return std::unexpected("not a regular file");
  // One byte more than the size, so that the end shows without a second
  // buffer; a size no block can hold is a failed allocation.
  const auto size = static_cast<std::size_t>(status.st_size);
  if (size >= MAX_FILE_BYTES) throw std::bad_alloc();
  FileBytes bytes;
  bytes.reserve(size + 1);
  for (;;) {
    const ssize_t got = ::read(file.get(), bytes.data() + bytes.size(), bytes.capacity() - bytes.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(system_error_text(errno));
    if (got == 0) return bytes;
    bytes.set_size_unchecked(bytes.size() + static_cast<std::size_t>(got));
    if (bytes.size() == bytes.capacity()) {
      if (bytes.capacity() >= MAX_FILE_BYTES) throw std::bad_alloc();
      bytes.reserve(bytes.capacity() * 2);
    }
  }
}

}  // namespace

std::expected<FileBytes, std::string> read_input_file(std::string_view path) {
  try {
    return read_whole(path);
  } catch (const std::bad_alloc&) {
    return std::unexpected(system_error_text(ENOMEM));
  } catch (const std::length_error&) {
    return std::unexpected(system_error_text(ENOMEM));
  }
}

}  // namespace qm
