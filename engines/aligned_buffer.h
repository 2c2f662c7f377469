// Heap blocks aligned to 16 bytes that remember which allocator made them.
//
// A block is 32 bytes longer than asked for. It starts with a four-character tag, and the byte
// before the aligned pointer says how far, beyond the minimum of 17 bytes, the pointer lies from
// that start.
#pragma once

#include <cstddef>
#include <cstdint>

namespace imx {

inline constexpr uint32_t kMallocTag = 0x434C414D;  // "MALC"
inline constexpr uint32_t kNewTag = 0x2057454E;     // "NEW "

// Each gives null when memory runs out. The alignment is 16 whatever is asked for, and
// AlignedMallocTagged makes a "MALC" block whatever tag it is given.
void* AlignedMalloc(size_t size, uint32_t alignment);
void* AlignedMallocTagged(uint32_t tag, size_t size, uint32_t alignment);
void* AlignedNew(size_t size);

// Leaves alone null, and a block whose tag was overwritten.
void AlignedFree(void* pointer);

inline int32_t AlignedReservedOp() { return 0; }

// Owns one block, whose contents start uninitialised.
class CAlignedBuffer {
 public:
  CAlignedBuffer() = default;
  CAlignedBuffer(const CAlignedBuffer&) = delete;
  CAlignedBuffer& operator=(const CAlignedBuffer&) = delete;
  ~CAlignedBuffer() { Release(); }

  // Replaces the block. On failure the buffer is left empty.
  bool Allocate(size_t bytes);
  // The same, but where malloc fails the block comes from the non-throwing operator new.
  bool AllocateFromEither(size_t bytes);
  // Keeps the contents up to the new size. On failure the buffer stays as it was.
  bool Resize(size_t bytes);
  void Release();

  template <class T = uint8_t>
  T* Data() const {
    return static_cast<T*>(block);
  }
  size_t Size() const { return size; }

 private:
  void* block = nullptr;
  size_t size = 0;
};

}  // namespace imx
