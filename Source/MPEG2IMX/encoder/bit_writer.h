// Writes a stream most significant bit first.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace imx {

// Every Put stores eight bytes, so the buffer needs that much room beyond the stream; in return
// nothing is ever left to flush. A copy of the writer is a point to which it can return.
class BitWriter {
 public:
  BitWriter() = default;
  explicit BitWriter(void* output) : start(static_cast<uint8_t*>(output)), writePointer(start) {}

  // 1 to 56 bits, and none set above them.
  void Put(uint64_t value, uint32_t length) {
    bitAccumulator = bitAccumulator << length | value;
    pendingBitCount += length;
    const uint64_t word = __builtin_bswap64(bitAccumulator << (64 - pendingBitCount));
    std::memcpy(writePointer, &word, sizeof word);
    writePointer += pendingBitCount / 8;
    pendingBitCount %= 8;
  }

  // Completes the byte with the zeros that the last Put left in it.
  void Align() {
    writePointer += pendingBitCount != 0;
    pendingBitCount = 0;
  }

  void PutStartCode(uint32_t code) {
    Align();
    Put(code, 32);
  }

  void PutBytes(std::span<const uint8_t> bytes) {
    Align();
    for (const uint8_t byte : bytes) *writePointer++ = byte;
  }

  // Pads the stream with zeros to `size` bytes, unless it is that long already.
  void StuffTo(int32_t size) {
    Align();
    if (BytesWritten() >= size) return;
    std::memset(writePointer, 0, size - BytesWritten());
    writePointer = start + size;
  }

  int32_t BytesWritten() const { return static_cast<int32_t>(writePointer - start); }
  int32_t BitsWritten() const { return BytesWritten() * 8 + pendingBitCount; }

 private:
  uint8_t* start = nullptr;
  uint8_t* writePointer = nullptr;  // the first byte that is not complete
  uint64_t bitAccumulator = 0;      // the latest bits, right-aligned
  uint32_t pendingBitCount = 0;     // those of them that lie at writePointer: 0 to 7
};

}  // namespace imx
