#include "support/big_blocks.hpp"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace qm {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

std::size_t mapped_length(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

void advise_huge(void* p, std::size_t length) noexcept {
#ifdef MADV_HUGEPAGE
  (void)madvise(p, length, MADV_HUGEPAGE);
#else
  (void)p;
  (void)length;
#endif
}

void* map_aligned(std::size_t length) {
  // Kernels that place mappings of whole huge pages on a 2 MiB boundary give
  // an aligned block at once; every unmapping of the fallback below takes the
  // process's memory map lock (stalling the page faults of other threads).
  void* plain = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (plain == MAP_FAILED) throw std::bad_alloc();
  if ((reinterpret_cast<std::uintptr_t>(plain) & (kHugePage - 1)) == 0) {
    advise_huge(plain, length);
    return plain;
  }
  munmap(plain, length);
  // Map one huge page more, then unmap the ends so the block starts on a 2 MiB boundary.
  const std::size_t span = length + kHugePage;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t(kHugePage) - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = start + span;
  if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
  void* p = reinterpret_cast<void*>(aligned);
  advise_huge(p, length);
  return p;
}

// Malloc blocks from this size on have their pages mapped in when they are
// taken or grown (below it, most blocks reuse memory the allocator has mapped
// already).
constexpr std::size_t kPopulateFrom = std::size_t(64) << 10;

// Maps in the pages inside [from, to) of a block with one call, where the
// system can, rather than one page fault per page as the parser fills it.
void populate(void* block, std::size_t from, std::size_t to) noexcept {
#ifdef MADV_POPULATE_WRITE
  if (to <= from) return;
  constexpr std::uintptr_t kPage = 4096;
  const auto base = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (base + from + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t last = (base + to) & ~(kPage - 1);
  if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)block;
  (void)from;
  (void)to;
#endif
}

// The process's pool of blocks of POOL_MIN_BLOCK_BYTES to POOL_MAX_BLOCK_BYTES
// (each a power of two), shared by all threads and kept for the life of the
// process. Its blocks are cut from one region of POOL_REGION_BYTES, reserved
// at the first request and marked for transparent huge pages, so that its
// memory is mapped in 2 MiB at a time. A block that no free block of its size
// can give is split off a larger free block, or else off a new piece of the
// region (2 MiB at least), in halves: the other halves join the free lists of
// their sizes (blocks are never merged again), so that one huge page serves
// blocks of every size. A released block joins the free list of its size,
// linked through its first bytes, so that a thread that starts later (the
// next batch of a pool of workers) gets memory that is mapped in already, and
// a thread's exit unmaps nothing. Requests that the region cannot serve any
// more fall back to malloc and plain mappings.
class BlockPool {
 public:
  static constexpr unsigned kMinShift = std::countr_zero(POOL_MIN_BLOCK_BYTES);
  static constexpr unsigned kSizes = std::countr_zero(POOL_MAX_BLOCK_BYTES) - kMinShift + 1;

  static bool serves(std::size_t bytes) noexcept {
    return bytes > POOL_MIN_BLOCK_BYTES / 2 && bytes <= POOL_MAX_BLOCK_BYTES;
  }

  bool owns(const void* block) const noexcept {
    const auto* base = base_.load(std::memory_order_acquire);
    const auto* p = static_cast<const std::byte*>(block);
    return base != nullptr && p >= base && p < base + POOL_REGION_BYTES;
  }

  // A block of bit_ceil(bytes) bytes (bytes as `serves` allows), or null when
  // the region is spent.
  void* take(std::size_t bytes) noexcept {
    const unsigned s = size_index(bytes);
    std::byte* p = nullptr;
    std::size_t piece = 0;
    {
      std::lock_guard lock(mutex_);
      // A free block of the size, else the first half of the smallest larger
      // one, split down to the size (mapped memory before new memory).
      for (unsigned t = s; t < kSizes; ++t) {
        if (FreeBlock* b = free_[t]) {
          free_[t] = b->next;
          split(s, t, reinterpret_cast<std::byte*>(b));
          return b;
        }
      }
      piece = std::max(block_bytes(s), kHugePage);
      p = cut(piece);
      if (p == nullptr) return nullptr;
    }
    // The first huge page is mapped in with one call, where faulting it in
    // costs more on a virtual machine; the rest of a larger block is faulted
    // in 2 MiB at a time if it is filled at all (an arena's last chunk seldom
    // is). Outside the lock, so that the threads that start together map
    // their first blocks in at the same time.
    populate(p, 0, kHugePage);
    if (piece > block_bytes(s)) {
      std::lock_guard lock(mutex_);
      split(s, size_index(piece), p);
    }
    return p;
  }

  void give(void* block, std::size_t bytes) noexcept {
    std::lock_guard lock(mutex_);
    push(size_index(bytes), block);
  }

  std::size_t mapped() noexcept {
    std::lock_guard lock(mutex_);
    return cut_;
  }

  // Held across fork(), so that the child does not inherit a lock that
  // another thread of the parent held.
  void lock() noexcept { mutex_.lock(); }
  void unlock() noexcept { mutex_.unlock(); }

 private:
  struct FreeBlock {
    FreeBlock* next;
  };

  static unsigned size_index(std::size_t bytes) noexcept {
    return static_cast<unsigned>(std::bit_width(bytes - 1)) - kMinShift;
  }
  static std::size_t block_bytes(unsigned s) noexcept { return std::size_t(1) << (s + kMinShift); }

  // Keeps the first block of size s of the block `b` of size t, and gives
  // the halves split off on the way down to the free lists.
  void split(unsigned s, unsigned t, std::byte* b) noexcept {
    while (t > s) {
      --t;
      push(t, b + block_bytes(t));
    }
  }

  void push(unsigned s, void* block) noexcept {
    auto* b = static_cast<FreeBlock*>(block);
    b->next = free_[s];
    free_[s] = b;
  }

  // The next `piece` bytes of the region (a multiple of 2 MiB); null when the
  // region is spent or cannot be reserved.
  std::byte* cut(std::size_t piece) noexcept {
    std::byte* base = base_.load(std::memory_order_relaxed);
    if (base == nullptr) {
      if (reserve_failed_) return nullptr;
      try {
        base = static_cast<std::byte*>(map_aligned(POOL_REGION_BYTES));
      } catch (const std::bad_alloc&) {
        reserve_failed_ = true;
        return nullptr;
      }
      base_.store(base, std::memory_order_release);
    }
    if (POOL_REGION_BYTES - cut_ < piece) return nullptr;
    std::byte* p = base + cut_;
    cut_ += piece;
    return p;
  }

  std::mutex mutex_;
  std::atomic<std::byte*> base_{nullptr};
  bool reserve_failed_ = false;
  std::size_t cut_ = 0;
  FreeBlock* free_[kSizes] = {};
};

// Never destroyed: blocks may be released by destructors that run at exit.
BlockPool& pool() {
  static BlockPool* const made = [] {
    auto* p = new BlockPool;
    pthread_atfork([] { pool().lock(); }, [] { pool().unlock(); }, [] { pool().unlock(); });
    return p;
  }();
  return *made;
}

}  // namespace

void* allocate_block(std::size_t bytes) {
  if (BlockPool::serves(bytes)) {
    if (void* p = pool().take(bytes)) return p;
  }
  if (bytes >= BIG_BLOCK_BYTES) return map_aligned(mapped_length(bytes));
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p == nullptr) throw std::bad_alloc();
  if (bytes >= kPopulateFrom) populate(p, 0, bytes);
  return p;
}

void* grow_block(void* block, std::size_t old_bytes, std::size_t new_bytes, std::size_t used_bytes) {
  if (block == nullptr) return allocate_block(new_bytes);
  if (pool().owns(block)) {
    // A pool block holds a power of two bytes.
    if (new_bytes <= std::bit_ceil(old_bytes)) return block;
  } else if (old_bytes >= BIG_BLOCK_BYTES) {
    // A mapped block grows by remapping its pages, whatever the pool holds.
    const std::size_t old_length = mapped_length(old_bytes);
    const std::size_t new_length = mapped_length(new_bytes);
    if (new_length == old_length) return block;
    void* p = mremap(block, old_length, new_length, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) throw std::bad_alloc();
    advise_huge(p, new_length);
    return p;
  } else if (!BlockPool::serves(new_bytes) && new_bytes < BIG_BLOCK_BYTES && used_bytes != 0) {
    void* p = std::realloc(block, new_bytes);
    if (p == nullptr) throw std::bad_alloc();
    if (new_bytes >= kPopulateFrom) populate(p, used_bytes, new_bytes);
    return p;
  }
  void* p = allocate_block(new_bytes);
  std::memcpy(p, block, used_bytes);
  release_block(block, old_bytes);
  return p;
}

void release_block(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (pool().owns(block)) {
    pool().give(block, bytes);
  } else if (bytes >= BIG_BLOCK_BYTES) {
    munmap(block, mapped_length(bytes));
  } else {
    std::free(block);
  }
}

std::size_t pool_mapped_bytes() noexcept { return pool().mapped(); }

}  // namespace qm
