#include "support/big_blocks.hpp"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <bitset>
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
// (each a power of two), shared by all threads. Its blocks are cut from one
// region of POOL_REGION_BYTES, reserved at the first request and marked for
// transparent huge pages, so that its memory is mapped in 2 MiB at a time. A
// block that no free block of its size can give is split off a larger free
// block, or else off a new piece of the region (2 MiB at least), in halves:
// the other halves join the free lists of their sizes (blocks are never merged
// again), so that one huge page serves blocks of every size. A released block
// joins the free list of its size, so that a thread that starts later (the
// next batch of a pool of workers) gets memory that is mapped in already, and
// a thread's exit unmaps nothing. `trim` gives the pages of free blocks back
// to the system beyond a reserve; such a block stays in its free list, and its
// pages are mapped in again when it is next taken. Requests that the region
// cannot serve any more fall back to malloc and plain mappings.
//
// The free lists are kept outside the blocks, as indices of the region's
// units (the smallest block size), so that a given-back block holds nothing
// the pool needs. A unit is warm while its pages may be resident: a block is
// warm or cold as a whole, and its first unit says which.
class BlockPool {
 public:
  static constexpr unsigned kMinShift = std::countr_zero(POOL_MIN_BLOCK_BYTES);
  static constexpr unsigned kSizes = std::countr_zero(POOL_MAX_BLOCK_BYTES) - kMinShift + 1;
  static constexpr std::size_t kUnits = POOL_REGION_BYTES / POOL_MIN_BLOCK_BYTES;
  static constexpr std::uint32_t kNone = UINT32_MAX;

  BlockPool() noexcept { std::fill(std::begin(free_), std::end(free_), kNone); }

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
    std::size_t populate_bytes = 0;
    {
      std::lock_guard lock(mutex_);
      // A free block of the size, else the first half of the smallest larger
      // one, split down to the size (mapped memory before new memory).
      for (unsigned t = s; t < kSizes; ++t) {
        if (free_[t] == kNone) continue;
        const std::uint32_t u = pop(t);
        split(s, t, u);
        // A block whose pages were given back is mapped in again with one
        // call, as a new piece is below.
        if (!warm_[u]) populate_bytes = std::min(block_bytes(s), kHugePage);
        mark_warm(u, s);
        p = address(u);
        break;
      }
      if (p == nullptr) {
        const std::size_t piece = std::max(block_bytes(s), kHugePage);
        p = cut(piece);
        if (p == nullptr) return nullptr;
        const std::uint32_t u = unit(p);
        // The first huge page is mapped in below; the halves split off it are
        // warm, those beyond it cold.
        mark_warm(u, size_index(kHugePage));
        mark_warm(u, s);
        split(s, size_index(piece), u);
        populate_bytes = kHugePage;
      }
    }
    // The first huge page is mapped in with one call, where faulting it in
    // costs more on a virtual machine; the rest of a larger block is faulted
    // in 2 MiB at a time if it is filled at all (an arena's last chunk seldom
    // is). Outside the lock, so that the threads that start together map
    // their first blocks in at the same time.
    populate(p, 0, populate_bytes);
    return p;
  }

  void give(void* block, std::size_t bytes) noexcept {
    std::lock_guard lock(mutex_);
    push(size_index(bytes), unit(block));
  }

  std::size_t mapped() noexcept {
    std::lock_guard lock(mutex_);
    return cut_;
  }

  std::size_t warm_free() noexcept {
    std::lock_guard lock(mutex_);
    return warm_free_bytes_;
  }

  // Gives back the pages of the warm free blocks beyond `reserve` bytes of
  // them (the first blocks of each free list, smallest sizes first, stay warm:
  // they are the next to be taken). Returns the bytes given back.
  std::size_t trim(std::size_t reserve) noexcept {
    std::lock_guard lock(mutex_);
    if (warm_free_bytes_ <= reserve) return 0;
    std::size_t budget = reserve;
    std::size_t given = 0;
    releasing_.reset();
    for (unsigned s = 0; s < kSizes; ++s) {
      for (std::uint32_t u = free_[s]; u != kNone; u = next_[u]) {
        if (!warm_[u]) continue;
        if (block_bytes(s) <= budget) {
          budget -= block_bytes(s);
          continue;
        }
        for (std::size_t k = u; k < u + units(s); ++k) {
          warm_[k] = false;
          releasing_[k] = true;
        }
        warm_free_bytes_ -= block_bytes(s);
        given += block_bytes(s);
      }
    }
    // One call per run of adjacent units. Under the lock: a block taken from
    // its free list meanwhile would lose what its new owner wrote.
    for (std::size_t k = 0; k < kUnits;) {
      if (!releasing_[k]) {
        ++k;
        continue;
      }
      std::size_t end = k;
      while (end < kUnits && releasing_[end]) ++end;
      (void)madvise(address(static_cast<std::uint32_t>(k)), (end - k) * POOL_MIN_BLOCK_BYTES, MADV_DONTNEED);
      k = end;
    }
    return given;
  }

  // Held across fork(), so that the child does not inherit a lock that
  // another thread of the parent held.
  void lock() noexcept { mutex_.lock(); }
  void unlock() noexcept { mutex_.unlock(); }

 private:
  static unsigned size_index(std::size_t bytes) noexcept {
    return static_cast<unsigned>(std::bit_width(bytes - 1)) - kMinShift;
  }
  static std::size_t block_bytes(unsigned s) noexcept { return std::size_t(1) << (s + kMinShift); }
  static std::size_t units(unsigned s) noexcept { return std::size_t(1) << s; }

  std::byte* address(std::uint32_t u) const noexcept {
    return base_.load(std::memory_order_relaxed) + std::size_t{u} * POOL_MIN_BLOCK_BYTES;
  }
  std::uint32_t unit(const void* block) const noexcept {
    return static_cast<std::uint32_t>((static_cast<const std::byte*>(block) - base_.load(std::memory_order_relaxed)) /
                                      POOL_MIN_BLOCK_BYTES);
  }

  void mark_warm(std::uint32_t u, unsigned s) noexcept {
    for (std::size_t k = u; k < u + units(s); ++k) warm_[k] = true;
  }

  // Keeps the first block of size s of the block at unit u of size t, and
  // gives the halves split off on the way down to the free lists.
  void split(unsigned s, unsigned t, std::uint32_t u) noexcept {
    while (t > s) {
      --t;
      push(t, static_cast<std::uint32_t>(u + units(t)));
    }
  }

  void push(unsigned s, std::uint32_t u) noexcept {
    next_[u] = free_[s];
    free_[s] = u;
    if (warm_[u]) warm_free_bytes_ += block_bytes(s);
  }

  std::uint32_t pop(unsigned s) noexcept {
    const std::uint32_t u = free_[s];
    free_[s] = next_[u];
    if (warm_[u]) warm_free_bytes_ -= block_bytes(s);
    return u;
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
  std::size_t warm_free_bytes_ = 0;  // bytes of the free blocks that are warm
  std::uint32_t free_[kSizes];
  std::uint32_t next_[kUnits] = {};
  std::bitset<kUnits> warm_;
  std::bitset<kUnits> releasing_;  // scratch of `trim`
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

std::size_t pool_warm_free_bytes() noexcept { return pool().warm_free(); }

std::size_t trim_block_pool(std::size_t reserve) noexcept { return pool().trim(reserve); }

}  // namespace qm
