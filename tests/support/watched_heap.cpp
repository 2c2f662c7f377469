#include "tests/support/watched_heap.h"

#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <limits>
#include <new>
#include <utility>

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);
#ifndef _WIN32
void* __real_aligned_alloc(size_t alignment, size_t size);
int __real_posix_memalign(void** block, size_t alignment, size_t size);
void* __real_memalign(size_t alignment, size_t size);
#endif
}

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

// Counts a request for `size` bytes, as asked before any room for alignment, and refuses it or
// has `allocate` serve it.
void* Take(size_t size, auto allocate) {
  const int64_t request = ++g_heap.requests;
  const bool watched = std::cmp_equal(size, g_heap.watchedSize);
  if (watched) g_heap.watchedRequest = request;
  if (watched && g_heap.refuseWatched) return nullptr;
  if (g_heap.firstRefused <= request && request <= g_heap.lastRefused) return nullptr;
  void* block = allocate();
  g_heap.liveBytes += SizeOf(block);
  g_heap.peakBytes = std::max(g_heap.peakBytes, g_heap.liveBytes);
  return block;
}

void* Take(size_t size) {
  return Take(size, [&] { return __real_malloc(size); });
}

void Give(void* block) {
  g_heap.liveBytes -= SizeOf(block);
  __real_free(block);
}

// The address of the real block stands before the aligned one.
void* TakeAligned(size_t size, std::align_val_t alignment) {
  const auto step = static_cast<size_t>(alignment);
  auto* block = static_cast<char*>(Take(size, [&] { return __real_malloc(size + step); }));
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

// Every C allocation function, where the program's own code calls it. What the C library takes
// for itself, as strdup does, is not seen.
extern "C" {

void* __wrap_malloc(size_t size) {
  if (std::cmp_equal(size, g_heap.refusedMallocSize)) {
    ++g_heap.refusedMallocs;
    return nullptr;
  }
  return Take(size);
}

void* __wrap_calloc(size_t count, size_t size) {
  // A product too large to hold is left for the C library to refuse.
  constexpr size_t kLargest = std::numeric_limits<size_t>::max();
  const size_t bytes = count != 0 && size > kLargest / count ? kLargest : count * size;
  return Take(bytes, [&] { return __real_calloc(count, size); });
}

// A refused request leaves the block as it was, as a failed one does.
void* __wrap_realloc(void* block, size_t size) {
  const int64_t held = SizeOf(block);
  return Take(size, [&] {
    void* resized = __real_realloc(block, size);
    // For 0 bytes the block is freed even where nothing is returned.
    if (resized != nullptr || size == 0) g_heap.liveBytes -= held;
    return resized;
  });
}

void __wrap_free(void* block) { Give(block); }

// The Windows C runtime has none of these three. Its _aligned_malloc is called through the import
// table, where the linker cannot wrap it, so it is not watched.
#ifndef _WIN32
void* __wrap_aligned_alloc(size_t alignment, size_t size) {
  return Take(size, [&] { return __real_aligned_alloc(alignment, size); });
}

int __wrap_posix_memalign(void** block, size_t alignment, size_t size) {
  int result = ENOMEM;
  Take(size, [&] {
    result = __real_posix_memalign(block, alignment, size);
    return result == 0 ? *block : nullptr;
  });
  return result;
}

void* __wrap_memalign(size_t alignment, size_t size) {
  return Take(size, [&] { return __real_memalign(alignment, size); });
}
#endif

}  // extern "C"

// Every form, since under a sanitizer none falls back on another, and on Linux the C++ runtime's
// own forms call malloc from within a shared library, where the linker wraps nothing.
// ThreadSanitizer's runtime defines every form as well, in an archive that is linked whole, so no
// program with this heap can be built with it; the threads build has none.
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
