#pragma once
// Memory blocks for the parser's bulk storage (token arrays, arena chunks).
// Blocks below BIG_BLOCK_BYTES come from malloc; bigger ones are mapped
// straight from the system, aligned to 2 MiB and marked for transparent huge
// pages, so that filling the storage of a very large file costs one page fault
// per 2 MiB instead of one per 4 KiB. Growing a mapped block remaps its pages
// rather than copying them. The pages of a malloc block of 64 KiB or more are
// mapped in with one call when it is taken or grown, rather than one fault at
// a time as it is filled.

#include <cstddef>

namespace qm {

inline constexpr std::size_t BIG_BLOCK_BYTES = std::size_t(2) << 20;

// A block of at least `bytes` bytes (std::bad_alloc when none can be had).
void* allocate_block(std::size_t bytes);
// The block, grown from `old_bytes` to `new_bytes` (larger) with its first
// `used_bytes` bytes kept (the rest is not copied: an emptied array that grows
// costs no copy); `block` may be null with old_bytes 0.
void* grow_block(void* block, std::size_t old_bytes, std::size_t new_bytes, std::size_t used_bytes);
// Gives back a block of allocate_block or grow_block, with the size asked for.
void release_block(void* block, std::size_t bytes) noexcept;

}  // namespace qm
