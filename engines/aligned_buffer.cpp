/*
 * Allocates a larger raw block, tags its start and returns an aligned pointer inside it. The byte
 * before that pointer leads AlignedFree back to the start, where the tag selects free or operator
 * delete. CAlignedBuffer relies on this to hold blocks of either kind without recording which.
 */
#include "engines/aligned_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace imx {
namespace {

constexpr uint32_t kAlignment = 16;
// Covers the greatest shift, 17 + 15 bytes.
constexpr size_t kOverhead = 32;
constexpr size_t kLeastDistance = 17;
// Keeps size + kOverhead from overflowing.
constexpr size_t kLargestSize = std::numeric_limits<ptrdiff_t>::max() - kOverhead;

void* TagAndAlign(void* raw, uint32_t tag) {
  if (raw == nullptr) return nullptr;
  std::memcpy(raw, &tag, sizeof tag);
  // With raw % 16 = 0 the padding is 15 and the pointer lies at raw + 32; with 15 it is 0, at raw
  // + 17. Both are multiples of 16.
  const auto padding =
      static_cast<uint8_t>(kAlignment - 1 - reinterpret_cast<uintptr_t>(raw) % kAlignment);
  uint8_t* aligned = static_cast<uint8_t*>(raw) + kLeastDistance + padding;
  aligned[-1] = padding;
  return aligned;
}

}  // namespace

void* AlignedMalloc(size_t size, uint32_t /*alignment*/) {
  if (size > kLargestSize) return nullptr;
  return TagAndAlign(std::malloc(size + kOverhead), kMallocTag);
}

void* AlignedMallocTagged(uint32_t /*tag*/, size_t size, uint32_t /*alignment*/) {
  return AlignedMalloc(size, kAlignment);
}

void* AlignedNew(size_t size) {
  if (size > kLargestSize) return nullptr;
  return TagAndAlign(::operator new(size + kOverhead, std::nothrow), kNewTag);
}

void AlignedFree(void* pointer) {
  if (pointer == nullptr) return;
  auto* aligned = static_cast<uint8_t*>(pointer);
  uint8_t* raw = aligned - kLeastDistance - aligned[-1];
  uint32_t tag = 0;
  std::memcpy(&tag, raw, sizeof tag);
  if (tag == kMallocTag) {
    std::free(raw);
  } else if (tag == kNewTag) {
    ::operator delete(raw);
  }
}

bool CAlignedBuffer::Allocate(size_t bytes) {
  Release();
  block = AlignedMallocTagged(kMallocTag, bytes, kAlignment);
  if (block == nullptr) return false;
  size = bytes;
  return true;
}

bool CAlignedBuffer::AllocateFromEither(size_t bytes) {
  if (Allocate(bytes)) return true;
  block = AlignedNew(bytes);
  if (block == nullptr) return false;
  size = bytes;
  return true;
}

bool CAlignedBuffer::Resize(size_t bytes) {
  if (block == nullptr) return Allocate(bytes);
  if (bytes == size) return true;
  // The old block is freed only after the copy, so a failed allocation loses nothing. The new one
  // comes from malloc, even if the old did not.
  void* resized = AlignedMalloc(bytes, kAlignment);
  if (resized == nullptr) return false;
  std::memcpy(resized, block, std::min(size, bytes));
  AlignedFree(block);
  block = resized;
  size = bytes;
  return true;
}

void CAlignedBuffer::Release() {
  AlignedFree(block);
  block = nullptr;
  size = 0;
}

}  // namespace imx
