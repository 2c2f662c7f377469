// A buffer of an exact size that notices when code strays outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace imx::test {

// Writes outside fail the test when the buffer is destroyed; under AddressSanitizer, reads do too.
class GuardedBuffer {
 public:
  static constexpr uint8_t kUntouched = 0xCD;

  // The buffer starts `misalignment` bytes after a multiple of 32.
  explicit GuardedBuffer(size_t size, size_t misalignment = 0, uint8_t fill = kUntouched);
  explicit GuardedBuffer(std::span<const uint8_t> contents, size_t misalignment = 0);
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  ~GuardedBuffer();

  template <class T = uint8_t>
  T* Data() const {
    return reinterpret_cast<T*>(bytes.data());
  }
  size_t Size() const { return bytes.size(); }
  std::span<uint8_t> Bytes() const { return bytes; }
  std::vector<uint8_t> Copy() const { return {bytes.begin(), bytes.end()}; }

 private:
  std::vector<uint8_t> storage;
  std::span<uint8_t> bytes;
};

}  // namespace imx::test
