#include "tests/support/watched_heap.h"

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

extern "C" void* __real_malloc(size_t size);
extern "C" void __real_free(void* block);

namespace imx::test {

constinit WatchedHeap g_heap;

namespace {

int64_t SizeOf(void* block) {
#ifdef _WIN32
  return block != nullptr ? _msize(block) : 0;
#else
  return malloc_usable_size(block);
#endif
}

// `room` is for alignment.
void* Take(size_t size, size_t room = 0) {
  const int64_t request = ++g_heap.requests;
  const bool watched = std::cmp_equal(size, g_heap.watchedSize);
  if (watched) g_heap.watchedRequest = request;
  if (watched && g_heap.refuseWatched) return nullptr;
  if (g_heap.firstRefused <= request && request <= g_heap.lastRefused) return nullptr;
  void* block = __real_malloc(size + room);
  g_heap.liveBytes += SizeOf(block);
  g_heap.peakBytes = std::max(g_heap.peakBytes, g_heap.liveBytes);
  return block;
}

void Give(void* block) {
  g_heap.liveBytes -= SizeOf(block);
  __real_free(block);
}

// The address of the real block stands before the aligned one.
void* TakeAligned(size_t size, std::align_val_t alignment) {
  const auto step = static_cast<size_t>(alignment);
  auto* block = static_cast<char*>(Take(size, step));
  if (block == nullptr) return nullptr;
  void* aligned = block + (step - reinterpret_cast<uintptr_t>(block) % step);
  static_cast<void**>(aligned)[-1] = block;
  return aligned;
}

void GiveAligned(void* aligned) {
  if (aligned != nullptr) Give(static_cast<void**>(aligned)[-1]);
}

void* OrThrow(void* block) { return block != nullptr ? block : throw std::bad_alloc(); }

}  // namespace
}  // namespace imx::test

using namespace imx::test;
using Alignment = std::align_val_t;
using NoThrow = const std::nothrow_t&;

extern "C" void* __wrap_malloc(size_t size) {
  if (std::cmp_equal(size, g_heap.refusedMallocSize)) {
    ++g_heap.refusedMallocs;
    return nullptr;
  }
  return Take(size);
}
extern "C" void __wrap_free(void* block) { Give(block); }

// Every form, since under a sanitizer none falls back on another.
void* operator new(size_t size) { return OrThrow(Take(size)); }
void* operator new[](size_t size) { return OrThrow(Take(size)); }
void* operator new(size_t size, NoThrow) noexcept { return Take(size); }
void* operator new[](size_t size, NoThrow) noexcept { return Take(size); }
void* operator new(size_t size, Alignment to) { return OrThrow(TakeAligned(size, to)); }
void* operator new[](size_t size, Alignment to) { return OrThrow(TakeAligned(size, to)); }
void* operator new(size_t size, Alignment to, NoThrow) noexcept { return TakeAligned(size, to); }
void* operator new[](size_t size, Alignment to, NoThrow) noexcept { return TakeAligned(size, to); }

void operator delete(void* block) noexcept { Give(block); }
void operator delete[](void* block) noexcept { Give(block); }
void operator delete(void* block, size_t) noexcept { Give(block); }
void operator delete[](void* block, size_t) noexcept { Give(block); }
void operator delete(void* block, NoThrow) noexcept { Give(block); }
void operator delete[](void* block, NoThrow) noexcept { Give(block); }
void operator delete(void* block, Alignment) noexcept { GiveAligned(block); }
void operator delete[](void* block, Alignment) noexcept { GiveAligned(block); }
void operator delete(void* block, size_t, Alignment) noexcept { GiveAligned(block); }
void operator delete[](void* block, size_t, Alignment) noexcept { GiveAligned(block); }
void operator delete(void* block, Alignment, NoThrow) noexcept { GiveAligned(block); }
void operator delete[](void* block, Alignment, NoThrow) noexcept { GiveAligned(block); }
