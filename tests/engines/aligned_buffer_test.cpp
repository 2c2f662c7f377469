/*
 * Checks the allocator's header, alignment and failure paths, and that the buffer built on it
 * keeps its data and size consistent.
 */
#include "engines/aligned_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string_view>

namespace imx {
namespace {

// The byte just before the aligned address holds the padding, and 17 more bytes lie in front: a
// padding of 5 puts the raw start 22 bytes back.
char* RawBlock(void* aligned) {
  auto* bytes = static_cast<char*>(aligned);
  return bytes - 17 - bytes[-1];
}

TEST(AlignedBlocks, AreAlignedTaggedAndAsLongAsAskedFor) {
  for (const size_t size : {0, 1, 1000}) {
    const std::pair<void*, std::string_view> blocks[] = {
        {AlignedMalloc(size, 64), "MALC"},
        {AlignedMallocTagged(kNewTag, size, 4), "MALC"},
        {AlignedNew(size), "NEW "},
    };
    for (const auto& [block, tag] : blocks) {
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
      std::memset(block, 0xFF, size);
      EXPECT_EQ(std::string_view(RawBlock(block), 4), tag);
      AlignedFree(block);  // AddressSanitizer checks that the deallocator matches
    }
  }
  AlignedFree(nullptr);
  EXPECT_EQ(AlignedReservedOp(), 0);
}

TEST(AlignedBlocks, WithADamagedTagAreNotReleased) {
  void* block = AlignedMalloc(8, 16);
  RawBlock(block)[0] = 'X';
  // The refused block is still allocated, so its tag can be read and then restored for the real
  // release.
  AlignedFree(block);
  ASSERT_EQ(std::string_view(RawBlock(block), 4), "XALC");
  RawBlock(block)[0] = 'M';
  AlignedFree(block);
}

TEST(AlignedBuffer, IsEmptyAfterAFailedAllocation) {
  // Leaves room for only 8 more bytes, fewer than the 17 in front of a block, so the sum wraps to
  // a tiny size.
  constexpr size_t kWrapsWithTheHeader = std::numeric_limits<size_t>::max() - 8;
  CAlignedBuffer buffer;
  ASSERT_TRUE(buffer.Allocate(100));
  // A failed Resize keeps the old 100 bytes, while a failed Allocate gives them up.
  EXPECT_FALSE(buffer.Resize(kWrapsWithTheHeader));
  EXPECT_EQ(buffer.Size(), 100u);
  EXPECT_FALSE(buffer.Allocate(kWrapsWithTheHeader));
  EXPECT_EQ(buffer.Data(), nullptr);
  EXPECT_EQ(buffer.Size(), 0u);
  EXPECT_EQ(AlignedNew(kWrapsWithTheHeader), nullptr);
}

}  // namespace
}  // namespace imx
