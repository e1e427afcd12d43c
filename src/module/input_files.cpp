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

// The bytes of the file, read whole into the string (an allocation that fails
// throws). A file that grows while it is read is read on to its end.
std::expected<std::string, std::string> read_whole(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::unexpected("the path holds a NUL character");
  const std::string name(path);
  FileDescriptor file(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return std::unexpected(system_error_text(errno));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return std::unexpected(system_error_text(errno));
  if (S_ISDIR(status.st_mode)) return std::unexpected(system_error_text(EISDIR));
  if (!S_ISREG(status.st_mode)) return std::unexpected("not a regular file");
  std::string bytes;
  // One byte more than the size, so that the end shows without a second
  // buffer.
  std::size_t capacity = static_cast<std::size_t>(status.st_size) + 1;
  int error = 0;
  for (;;) {
    bool full = false;
    const std::size_t kept = bytes.size();
    bytes.resize_and_overwrite(capacity, [&](char* p, std::size_t n) {
      std::size_t used = kept;
      while (used < n) {
        const ssize_t got = ::read(file.get(), p + used, n - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
          error = errno;
          return used;
        }
        if (got == 0) return used;
        used += static_cast<std::size_t>(got);
      }
      full = true;
      return used;
    });
    if (error != 0) return std::unexpected(system_error_text(error));
    if (!full) return bytes;
    capacity *= 2;
  }
}

}  // namespace

std::expected<std::string, std::string> read_input_file(std::string_view path) {
  try {
    return read_whole(path);
  } catch (const std::bad_alloc&) {
    return std::unexpected(system_error_text(ENOMEM));
  } catch (const std::length_error&) {
    return std::unexpected(system_error_text(ENOMEM));
  }
}

}  // namespace qm
