#include "parser/ast/arena.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qm {
namespace {

struct Counted {
  int* counter;
  std::string payload;
  ~Counted() { ++*counter; }
};

TEST(Arena, AllocationsAreAlignedAndDistinct) {
  Arena arena(1024);
  void* prev = nullptr;
  for (int i = 0; i < 10'000; ++i) {
    std::size_t align = std::size_t(1) << (i % 5);
    void* p = arena.allocate(1 + i % 37, align);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % align, 0u);
    EXPECT_NE(p, prev);
    prev = p;
  }
  EXPECT_GE(arena.bytes_reserved(), arena.bytes_used());
}

TEST(Arena, LargeBlocksGetTheirOwnChunk) {
  Arena arena(1024);
  auto* small = static_cast<char*>(arena.allocate(8, 8));
  auto* big = static_cast<char*>(arena.allocate(100'000, 8));
  big[99'999] = 1;
  auto* small2 = static_cast<char*>(arena.allocate(8, 8));
  EXPECT_EQ(small2, small + 8);  // the current chunk is still in use
  EXPECT_GE(arena.bytes_used(), 100'016u);
}

TEST(Arena, RunsDestructorsOnlyWhereNeeded) {
  int destroyed = 0;
  {
    Arena arena;
    for (int i = 0; i < 100; ++i) arena.make<Counted>(&destroyed, std::string(64, 'x'));
    (void)arena.make<int>(5);
    std::vector<std::string> texts(3, std::string(50, 'y'));
    auto list = arena.make_list(texts);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 100);
}

// Rewinding runs the destructors registered since the mark (and only those),
// frees the chunks and large blocks taken since, and allocation resumes at the
// mark; the arena stays usable and releases the rest as before. Marks taken
// on an empty arena, in the middle of a chunk and nested all rewind.
TEST(Arena, RewindGivesBackWhatCameAfterTheMark) {
  int destroyed = 0;
  {
    Arena arena(1024);
    const Arena::Mark empty = arena.mark();
    arena.make<Counted>(&destroyed, "before");
    auto* first = static_cast<char*>(arena.allocate(8, 8));
    const std::size_t used = arena.bytes_used();
    const std::size_t reserved = arena.bytes_reserved();
    const Arena::Mark outer = arena.mark();
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < 50; ++i) arena.make<Counted>(&destroyed, std::string(100, 'x'));
      const Arena::Mark inner = arena.mark();
      (void)arena.allocate(100'000, 8);  // a large block: a chunk of its own
      arena.make_list(std::vector<std::string>(20, std::string(40, 'y')));
      for (int i = 0; i < 10; ++i) arena.make<Counted>(&destroyed, "inner");
      arena.rewind(inner);
      EXPECT_EQ(destroyed, 10 + 60 * round);
      arena.rewind(outer);
      EXPECT_EQ(destroyed, 60 * (round + 1));
      EXPECT_EQ(arena.bytes_used(), used);
      EXPECT_EQ(arena.bytes_reserved(), reserved);
      EXPECT_EQ(static_cast<char*>(arena.allocate(8, 8)), first + 8);  // resumes at the mark
      arena.rewind(outer);
    }
    arena.rewind(empty);
    EXPECT_EQ(destroyed, 181);
    EXPECT_EQ(arena.bytes_reserved(), 0u);
    arena.make<Counted>(&destroyed, "after");
  }
  EXPECT_EQ(destroyed, 182);
}

TEST(Arena, MoveTransfersOwnership) {
  int destroyed = 0;
  Arena a;
  a.make<Counted>(&destroyed, "p");
  Arena b(std::move(a));
  EXPECT_EQ(a.bytes_reserved(), 0u);
  Arena c;
  c.make<Counted>(&destroyed, "q");
  c = std::move(b);
  EXPECT_EQ(destroyed, 1);  // c's own object went when b's content moved in
  c = Arena();
  EXPECT_EQ(destroyed, 2);
}

TEST(Arena, CopyText) {
  Arena arena;
  std::string s = "hello";
  auto v = arena.copy_text(s);
  s[0] = 'j';
  EXPECT_EQ(v, "hello");
  EXPECT_TRUE(arena.copy_text("").empty());
}

}  // namespace
}  // namespace qm
