/*
 * Gives tests a byte buffer at a chosen offset from a 32-byte boundary, with guard bytes on both
 * sides. The constructor fills the guards with a pattern and poisons them, so AddressSanitizer
 * stops a stray access at once. The destructor checks the pattern, which catches stray writes in
 * other builds.
 */
#include "tests/support/guarded_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

namespace imx::test {
namespace {

constexpr size_t kGuardBytes = 8192;  // more than a row of any raster
constexpr size_t kAlignment = 32;
constexpr uint8_t kGuard = 0x5A;

}  // namespace

GuardedBuffer::GuardedBuffer(size_t size, size_t misalignment, uint8_t fill)
    : storage(size + misalignment + 2 * kGuardBytes + kAlignment, kGuard) {
  // The negated address modulo 32 is the distance to the next boundary: an address 8 past one
  // gives 24. misalignment then moves the contents off it.
  const size_t before =
      kGuardBytes + -reinterpret_cast<uintptr_t>(storage.data()) % kAlignment + misalignment;
  bytes = std::span(storage).subspan(before, size);
  std::fill(bytes.begin(), bytes.end(), fill);
  ASAN_POISON_MEMORY_REGION(storage.data(), before);
  ASAN_POISON_MEMORY_REGION(bytes.data() + size, storage.size() - before - size);
}

GuardedBuffer::GuardedBuffer(std::span<const uint8_t> contents, size_t misalignment)
    : GuardedBuffer(contents.size(), misalignment) {
  std::copy(contents.begin(), contents.end(), bytes.begin());
}

GuardedBuffer::~GuardedBuffer() {
  // Has to come before the checks, which read the guards.
  ASAN_UNPOISON_MEMORY_REGION(storage.data(), storage.size());
  const auto intact = [](const uint8_t* from, const uint8_t* to) {
    return std::count(from, to, kGuard) == to - from;
  };
  EXPECT_TRUE(intact(storage.data(), bytes.data())) << "written before the buffer";
  EXPECT_TRUE(intact(bytes.data() + bytes.size(), storage.data() + storage.size()))
      << "written after the buffer";
}

}  // namespace imx::test
