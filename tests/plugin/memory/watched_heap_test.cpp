// The watched heap itself: every allocation function is one request, its block counts while it
// lives, and a refused request gives what the C library gives when it has no memory.
#include "tests/support/watched_heap.h"

#include <malloc.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace imx::test {
namespace {

constexpr size_t kBytes = 64;  // a multiple of every alignment asked for, as aligned_alloc wants

struct Allocation {
  const char* name;
  void* (*take)();
  bool fromNew = false;  // or else for free
};

constexpr Allocation kAllocations[] = {
    {"malloc", [] { return std::malloc(kBytes); }},
    {"calloc", [] { return std::calloc(kBytes / 8, 8); }},
    {"realloc", [] { return std::realloc(nullptr, kBytes); }},
#ifndef _WIN32
    {"aligned_alloc", [] { return std::aligned_alloc(32, kBytes); }},
    {"posix_memalign",
     [] {
       void* block = nullptr;
       return posix_memalign(&block, 32, kBytes) == 0 ? block : nullptr;
     }},
    {"memalign", [] { return memalign(32, kBytes); }},
#endif
    {"operator new", [] { return ::operator new(kBytes, std::nothrow); }, true},
};

void Give(const Allocation& allocation, void* block) {
  if (allocation.fromNew) {
    ::operator delete(block);
  } else {
    std::free(block);
  }
}

// Each test takes what the heap saw before it checks anything, since a failure takes memory.
TEST(WatchedHeap, CountsEachAllocationFunctionAndTheBlocksItGives) {
  for (const Allocation& allocation : kAllocations) {
    SCOPED_TRACE(allocation.name);
    g_heap = {};
    void* const block = allocation.take();
    const WatchedHeap taken = g_heap;
    Give(allocation, block);
    const WatchedHeap given = g_heap;
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(taken.requests, 1);
    EXPECT_GE(taken.liveBytes, kBytes);
    EXPECT_EQ(taken.peakBytes, taken.liveBytes);
    EXPECT_EQ(given.requests, 1);
    EXPECT_EQ(given.liveBytes, 0);
  }
}

TEST(WatchedHeap, RefusesEachAllocationFunction) {
  for (const Allocation& allocation : kAllocations) {
    SCOPED_TRACE(allocation.name);
    g_heap = kRefusingHeap;
    void* const block = allocation.take();
    const WatchedHeap refused = std::exchange(g_heap, {});
    Give(allocation, block);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(refused.requests, 1);
    EXPECT_EQ(refused.liveBytes, 0);
  }
#ifndef _WIN32
  void* block = &g_heap;
  g_heap = kRefusingHeap;
  const int result = posix_memalign(&block, 32, kBytes);
  g_heap = {};
  EXPECT_EQ(result, ENOMEM);
  EXPECT_EQ(block, &g_heap);  // untouched, as when it fails
#endif
}

// A block that could not grow is kept, and one that grows counts at its new size alone.
TEST(WatchedHeap, CountsABlockThatReallocMoves) {
  constexpr size_t kGrown = 4000;
  g_heap = {.firstRefused = 2, .lastRefused = 2};
  auto* block = static_cast<char*>(std::malloc(kBytes));
  if (block == nullptr) FAIL() << "malloc gave no block";
  block[kBytes - 1] = 7;
  if (std::realloc(block, kGrown) != nullptr) FAIL() << "a refused realloc gave a block";
  const WatchedHeap refused = g_heap;
  const char kept = block[kBytes - 1];
  auto* grown = static_cast<char*>(std::realloc(block, kGrown));
  const WatchedHeap moved = g_heap;
  const char carried = grown != nullptr ? grown[kBytes - 1] : 0;
  std::free(grown);
  const WatchedHeap freed = std::exchange(g_heap, {});

  EXPECT_EQ(kept, 7);
  EXPECT_GE(refused.liveBytes, kBytes);
  EXPECT_EQ(carried, 7);
  EXPECT_EQ(moved.requests, 3);
  EXPECT_GE(moved.liveBytes, kGrown);
  EXPECT_LT(moved.liveBytes, kGrown + refused.liveBytes);
  EXPECT_EQ(freed.liveBytes, 0);
}

}  // namespace
}  // namespace imx::test
