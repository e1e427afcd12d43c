#pragma once
// Memory blocks for the parser's bulk storage (token arrays, arena chunks).
//
// Blocks of POOL_MIN_BLOCK_BYTES / 2 + 1 to POOL_MAX_BLOCK_BYTES bytes come
// from a pool that all threads share and that keeps released blocks for the
// life of the process, up to POOL_REGION_BYTES in all: its memory is taken in
// transparent huge pages, 2 MiB at a time, so that a new thread warms up its
// storage with a few page faults instead of one per 4 KiB, and a thread that
// exits leaves its storage to the next ones. trim_block_pool gives the pages of
// free blocks back to the system beyond a reserve (at the end of a call into
// the module, so that a process that calls it now and then does not keep the
// memory of its largest call). Other blocks (and all blocks once
// the pool's region is spent) come from malloc, or for BIG_BLOCK_BYTES and
// more are mapped straight from the system, aligned to 2 MiB and marked for
// transparent huge pages. Growing a mapped block remaps its pages rather than
// copying them; growing a pool block within its power of two costs nothing.

#include <cstddef>

namespace qm {

inline constexpr std::size_t BIG_BLOCK_BYTES = std::size_t(2) << 20;
inline constexpr std::size_t POOL_MIN_BLOCK_BYTES = std::size_t(8) << 10;
inline constexpr std::size_t POOL_MAX_BLOCK_BYTES = std::size_t(8) << 20;
// The most memory the pool ever holds (mapped in as its blocks are first taken).
inline constexpr std::size_t POOL_REGION_BYTES = std::size_t(128) << 20;

// A block of at least `bytes` bytes (std::bad_alloc when none can be had).
void* allocate_block(std::size_t bytes);
// The block, grown from `old_bytes` to `new_bytes` (larger) with its first
// `used_bytes` bytes kept (the rest is not copied: an emptied array that grows
// costs no copy); `block` may be null with old_bytes 0.
void* grow_block(void* block, std::size_t old_bytes, std::size_t new_bytes, std::size_t used_bytes);
// Gives back a block of allocate_block or grow_block, with the size asked for.
void release_block(void* block, std::size_t bytes) noexcept;

// Bytes of the pool's region handed out so far (at most POOL_REGION_BYTES).
std::size_t pool_mapped_bytes() noexcept;

// The free blocks whose pages trim_block_pool keeps: enough for the storage of
// a file of some thousands of lines.
inline constexpr std::size_t POOL_KEPT_BYTES = std::size_t(8) << 20;

// Gives back to the system the pages of the pool's free blocks beyond
// `reserve` bytes of free blocks whose pages are still mapped in; returns the
// bytes given back. The blocks stay free: taking one maps its pages in again.
std::size_t trim_block_pool(std::size_t reserve = POOL_KEPT_BYTES) noexcept;

// Bytes of free blocks whose pages may be mapped in.
std::size_t pool_warm_free_bytes() noexcept;

}  // namespace qm
