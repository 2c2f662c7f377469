// Reads the bits of one frame, most significant first, and finds its start codes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "Source/MPEG2IMX/frame_format.h"
#include "engines/lanes.h"

namespace imx {

IMX_INLINE uint64_t LoadBigEndian64(const uint8_t* bytes) {
  return __builtin_bswap64(Load<uint64_t>(bytes));
}

// No load passes the end of the frame. The bits beyond it read as zeros, which end every loop of
// the syntax, so callers ask whether they have run out once a header or macroblock is done.
class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> bytes) : frame(bytes) { Flush(0); }

  // Counts are 1 to 32, but any number of bits may be flushed.
  uint32_t Peek(int count) const { return window >> (32 - count); }
  void Flush(size_t count) {
    position += count;
    const uint64_t bits = BytesLeft() >= 8 ? LoadBigEndian64(&frame[position / 8]) : LastBytes();
    window = bits << position % 8 >> 32;
  }
  uint32_t Read(int count) {
    const uint32_t value = Peek(count);
    Flush(count);
    return value;
  }
  bool ReadFlag() { return Read(1) != 0; }
  void AlignReader() { Flush(-position % 8); }

  // Aligns, then moves on until the window holds a start code. False if the frame ends first.
  bool SearchStartCode();
  void SkipStartCode() { Flush(32); }

  // These pass over other start codes and extensions. They give an engine result, and stop after
  // the start code.
  int32_t FindStartCode(StartCode code);
  int32_t FindExtension(ExtensionId id);

  void ShortenFrame(size_t bytes) {
    frame = frame.first(std::min(bytes, frame.size()));
    Flush(0);
  }

  size_t Position() const { return position; }
  bool RanOut() const { return position > 8 * frame.size(); }

  // From the byte that holds the next bit.
  std::span<const uint8_t> Rest() const { return frame.last(BytesLeft()); }
  size_t BytesLeft() const { return frame.size() - std::min(position / 8, frame.size()); }

 private:
  uint64_t LastBytes() const;

  std::span<const uint8_t> frame;
  size_t position = 0;  // in bits
  uint32_t window = 0;  // the 32 bits from there on
};

}  // namespace imx
