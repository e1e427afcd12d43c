#pragma once
// A growable array of trivially copyable elements held in one malloc block.
//
// Storage comes from allocate_block (support/big_blocks.hpp): growth of a large
// array remaps its pages instead of copying them, so a token array of a very
// large file never costs a copy per doubling, and fills in huge pages. Clearing keeps the block: an array handed from one parse to the
// next (see the parser's per-thread workspace) is already mapped in.

#include <bit>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "support/big_blocks.hpp"
#include "support/internal_failure.hpp"

namespace qm {

template <class T>
class PodArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  PodArray() noexcept = default;
  PodArray(const PodArray&) = delete;
  PodArray& operator=(const PodArray&) = delete;
  PodArray(PodArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  PodArray& operator=(PodArray&& other) noexcept {
    if (this != &other) {
      release_block(data_, capacity_ * sizeof(T));
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  ~PodArray() { release_block(data_, capacity_ * sizeof(T)); }

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] std::size_t capacity() const noexcept { return capacity_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] T* data() noexcept { return data_; }
  [[nodiscard]] const T* data() const noexcept { return data_; }
  T* begin() noexcept { return data_; }
  T* end() noexcept { return data_ + size_; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + size_; }
  // Unchecked, as std::vector's: callers index below size().
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  T& back() {
    ensure(size_ != 0, "back() of an empty array");
    return data_[size_ - 1];
  }
  const T& back() const {
    ensure(size_ != 0, "back() of an empty array");
    return data_[size_ - 1];
  }

  // Drops the elements, keeps the block.
  void clear() noexcept { size_ = 0; }
  // Capacities are powers of two: the pool's blocks hold a power of two bytes,
  // and arrays of the same length (of elements whose sizes are powers of two)
  // stay at one capacity.
  void reserve(std::size_t n) {
    if (n <= capacity_) return;
    ensure(n <= (SIZE_MAX / 2) / sizeof(T), "array too large");
    n = std::bit_ceil(n);
    data_ = static_cast<T*>(grow_block(data_, capacity_ * sizeof(T), n * sizeof(T), size_ * sizeof(T)));
    capacity_ = n;
  }
  void push_back(const T& value) {
    if (size_ == capacity_) [[unlikely]]
      reserve(capacity_ < 16 ? 16 : capacity_ * 2);
    data_[size_++] = value;
  }
  // For owners that keep several arrays at one capacity, check it once and
  // write the elements up to n (at most the capacity) through data().
  void set_size_unchecked(std::size_t n) noexcept { size_ = n; }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace qm
