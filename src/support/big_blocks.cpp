#include "support/big_blocks.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// Maps in the whole pages inside [from, to) of a malloc block with one call,
// where the system can. The parser fills its storage front to back, and
// taking it page by page costs one page fault per 4 KiB: on a virtual machine
// about as much as mapping in ten pages at once (and with several threads,
// every fault takes the process's memory map lock). Mapped blocks are left to
// fault in huge pages, which costs less than mapping them in ahead.
void populate(void* block, std::size_t from, std::size_t to) noexcept {
#ifdef MADV_POPULATE_WRITE
  if (to < kPopulateFrom || to <= from) return;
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

}  // namespace

void* allocate_block(std::size_t bytes) {
  if (bytes >= BIG_BLOCK_BYTES) return map_aligned(mapped_length(bytes));
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p == nullptr) throw std::bad_alloc();
  populate(p, 0, bytes);
  return p;
}

void* grow_block(void* block, std::size_t old_bytes, std::size_t new_bytes, std::size_t used_bytes) {
  if (block != nullptr && used_bytes == 0 && old_bytes < BIG_BLOCK_BYTES) {
    // Nothing to keep: a fresh block, no copy of stale contents.
    std::free(block);
    return allocate_block(new_bytes);
  }
  if (new_bytes < BIG_BLOCK_BYTES) {
    void* p = std::realloc(block, new_bytes);
    if (p == nullptr) throw std::bad_alloc();
    populate(p, used_bytes, new_bytes);
    return p;
  }
  if (block == nullptr || old_bytes < BIG_BLOCK_BYTES) {
    void* p = map_aligned(mapped_length(new_bytes));
    if (block != nullptr) {
      std::memcpy(p, block, used_bytes);
      std::free(block);
    }
    return p;
  }
  const std::size_t old_length = mapped_length(old_bytes);
  const std::size_t new_length = mapped_length(new_bytes);
  if (new_length == old_length) return block;
  void* p = mremap(block, old_length, new_length, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) throw std::bad_alloc();
  advise_huge(p, new_length);
  return p;
}

void release_block(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (bytes >= BIG_BLOCK_BYTES) {
    munmap(block, mapped_length(bytes));
  } else {
    std::free(block);
  }
}

}  // namespace qm
