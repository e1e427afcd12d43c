#include "module/input_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "support/big_blocks.hpp"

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

// Reads on to the end of the file, growing `bytes` as it fills (an
// allocation that fails throws).
std::expected<void, std::string> read_rest(int fd, PodArray<char>& bytes) {
  for (;;) {
    if (bytes.size() == bytes.capacity()) {
      if (bytes.capacity() >= MAX_FILE_BYTES) throw std::bad_alloc();
      bytes.reserve(bytes.capacity() * 2);
    }
    const ssize_t got = ::read(fd, bytes.data() + bytes.size(), bytes.capacity() - bytes.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(system_error_text(errno));
    if (got == 0) return {};
    bytes.set_size_unchecked(bytes.size() + static_cast<std::size_t>(got));
  }
}

// Reads into [buffer, buffer + size) until the end of the file or until the
// buffer is full: the bytes read, or the error.
std::expected<std::size_t, std::string> read_up_to(int fd, char* buffer, std::size_t size) {
  std::size_t used = 0;
  while (used < size) {
    const ssize_t got = ::read(fd, buffer + used, size - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(system_error_text(errno));
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  return used;
}

// The shared blocks of a store: files up to a quarter of one share them.
constexpr std::size_t STORE_BLOCK_BYTES = POOL_MAX_BLOCK_BYTES;
constexpr std::size_t SHARED_FILE_BYTES = STORE_BLOCK_BYTES / 4;

}  // namespace

FileStore::~FileStore() {
  for (const auto& [block, bytes] : blocks_) release_block(block, bytes);
}

std::expected<std::string_view, std::string> FileStore::read(std::string_view path) {
  try {
    return read_file(path);
  } catch (const std::bad_alloc&) {
    return std::unexpected(system_error_text(ENOMEM));
  } catch (const std::length_error&) {
    return std::unexpected(system_error_text(ENOMEM));
  }
}

std::expected<std::string_view, std::string> FileStore::read_file(std::string_view path) {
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
  PodArray<char> own;
  if (size < SHARED_FILE_BYTES) {
    if (left_ <= size) {
      blocks_.reserve(blocks_.size() + 1);
      free_ = static_cast<char*>(allocate_block(STORE_BLOCK_BYTES));
      left_ = STORE_BLOCK_BYTES;
      blocks_.emplace_back(free_, STORE_BLOCK_BYTES);
    }
    const std::expected<std::size_t, std::string> got = read_up_to(file.get(), free_, size + 1);
    if (!got) return std::unexpected(got.error());
    const std::string_view bytes(free_, *got);
    if (*got <= size) {
      free_ += *got;
      left_ -= *got;
      return bytes;
    }
    // The file has grown: it goes on in blocks of its own.
    own.reserve(2 * (size + 1));
    std::memcpy(own.data(), bytes.data(), bytes.size());
    own.set_size_unchecked(bytes.size());
  } else {
    own.reserve(size + 1);
  }
  if (const std::expected<void, std::string> rest = read_rest(file.get(), own); !rest) {
    return std::unexpected(rest.error());
  }
  own_.reserve(own_.size() + 1);
  own_.push_back(std::move(own));
  return std::string_view(own_.back().data(), own_.back().size());
}

}  // namespace qm
