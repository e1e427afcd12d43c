// The blocks of the parser's bulk storage: their contents kept through growth
// from malloc sizes through the pool's sizes to mapped blocks, the blocks of a
// thread that has exited serving the next thread, the pool's bound, and the
// pages of free blocks given back beyond a reserve.

#include "support/big_blocks.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "support/pod_array.hpp"

namespace qm {
namespace {

unsigned char pattern(std::size_t i) { return static_cast<unsigned char>((i * 131 + i / 4096 + 7) & 0xFF); }

TEST(BigBlocks, GrowthKeepsTheUsedBytes) {
  std::size_t bytes = 1000;
  auto* p = static_cast<unsigned char*>(allocate_block(bytes));
  for (std::size_t i = 0; i < bytes; ++i) p[i] = pattern(i);
  while (bytes < 3 * POOL_MAX_BLOCK_BYTES) {
    const std::size_t next = bytes * 2 + 123;
    p = static_cast<unsigned char*>(grow_block(p, bytes, next, bytes));
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < bytes; ++i) wrong += p[i] != pattern(i);
    ASSERT_EQ(wrong, 0u) << "growing from " << bytes << " to " << next << " bytes";
    for (std::size_t i = bytes; i < next; ++i) p[i] = pattern(i);
    bytes = next;
  }
  release_block(p, bytes);
}

TEST(BigBlocks, ArraysKeepTheirElementsAcrossEverySize) {
  PodArray<std::uint32_t> a;
  constexpr std::uint32_t kCount = 5'000'000;  // 20 MB: past the pool's largest block
  for (std::uint32_t i = 0; i < kCount; ++i) a.push_back(i * 2654435761u);
  ASSERT_EQ(a.size(), kCount);
  std::size_t wrong = 0;
  for (std::uint32_t i = 0; i < kCount; ++i) wrong += a[i] != i * 2654435761u;
  EXPECT_EQ(wrong, 0u);
}

TEST(BigBlocks, TheBlocksOfAThreadThatExitedServeTheNextThread) {
  constexpr std::size_t kBytes = std::size_t(96) << 10;
  void* first = nullptr;
  std::thread([&] { first = allocate_block(kBytes); release_block(first, kBytes); }).join();
  const std::size_t mapped = pool_mapped_bytes();
  void* second = nullptr;
  std::thread([&] { second = allocate_block(kBytes); }).join();
  EXPECT_EQ(second, first);
  EXPECT_EQ(pool_mapped_bytes(), mapped);
  release_block(second, kBytes);
}

TEST(BigBlocks, ThePoolStaysWithinItsRegion) {
  // More of the largest blocks than the region holds: the rest come from the
  // system, and all of them are usable.
  const std::size_t count = POOL_REGION_BYTES / POOL_MAX_BLOCK_BYTES + 2;
  std::vector<unsigned char*> blocks;
  for (std::size_t i = 0; i < count; ++i) {
    auto* p = static_cast<unsigned char*>(allocate_block(POOL_MAX_BLOCK_BYTES));
    p[0] = 1;
    p[POOL_MAX_BLOCK_BYTES - 1] = 2;
    blocks.push_back(p);
  }
  EXPECT_LE(pool_mapped_bytes(), POOL_REGION_BYTES);
  for (unsigned char* p : blocks) release_block(p, POOL_MAX_BLOCK_BYTES);
  // Taken again: from the pool's free blocks, with nothing more mapped.
  const std::size_t mapped = pool_mapped_bytes();
  for (unsigned char*& p : blocks) p = static_cast<unsigned char*>(allocate_block(POOL_MAX_BLOCK_BYTES));
  EXPECT_EQ(pool_mapped_bytes(), mapped);
  for (unsigned char* p : blocks) release_block(p, POOL_MAX_BLOCK_BYTES);
}

// Resident bytes of a block.
std::size_t resident_bytes(const void* block, std::size_t bytes) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> status(bytes / page);
  if (mincore(const_cast<void*>(block), bytes, status.data()) != 0) return SIZE_MAX;
  std::size_t resident = 0;
  for (unsigned char s : status) resident += (s & 1) * page;
  return resident;
}

TEST(BigBlocks, TrimGivesBackTheFreeBlocksBeyondTheReserve) {
  constexpr std::size_t kBytes = std::size_t(1) << 20;
  constexpr std::size_t kCount = 24;
  constexpr std::size_t kReserve = std::size_t(4) << 20;
  std::vector<unsigned char*> blocks;
  for (std::size_t i = 0; i < kCount; ++i) {
    auto* p = static_cast<unsigned char*>(allocate_block(kBytes));
    for (std::size_t k = 0; k < kBytes; k += 4096) p[k] = 1;
    blocks.push_back(p);
  }
  for (unsigned char* p : blocks) release_block(p, kBytes);
  ASSERT_GE(pool_warm_free_bytes(), kCount * kBytes);
  EXPECT_GE(trim_block_pool(kReserve), (kCount - 4) * kBytes);
  EXPECT_LE(pool_warm_free_bytes(), kReserve);
  std::size_t resident = 0;
  for (unsigned char* p : blocks) resident += resident_bytes(p, kBytes);
  EXPECT_LE(resident, kReserve);
  // Nothing more to give back; the blocks serve again, from the same region.
  EXPECT_EQ(trim_block_pool(kReserve), 0u);
  const std::size_t mapped = pool_mapped_bytes();
  for (unsigned char*& p : blocks) {
    p = static_cast<unsigned char*>(allocate_block(kBytes));
    p[0] = 7;
    p[kBytes - 1] = 9;
    EXPECT_EQ(p[0] + p[kBytes - 1], 16);
  }
  EXPECT_EQ(pool_mapped_bytes(), mapped);
  for (unsigned char* p : blocks) release_block(p, kBytes);
  trim_block_pool(0);
  EXPECT_EQ(pool_warm_free_bytes(), 0u);
}

}  // namespace
}  // namespace qm
