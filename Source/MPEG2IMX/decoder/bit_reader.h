// Reads the bits of one frame, most significant first, and finds its start codes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "Source/MPEG2IMX/frame_format.h"
#include "engines/lanes.h"

namespace imx {

[[gnu::cold]] uint64_t LastBytesAt(std::span<const uint8_t> frame, size_t byte);

// At least 57 bits from bit `position` on, left-aligned.
IMX_INLINE uint64_t BitsAt(std::span<const uint8_t> frame, size_t position) {
  const size_t byte = position / 8;
  const uint64_t bytes =
      byte + 8 <= frame.size() ? Load<uint64_t>(&frame[byte]) : LastBytesAt(frame, byte);
  return __builtin_bswap64(bytes) << position % 8;
}

// No load passes the end of the frame. The bits beyond it read as zeros, which end every loop of
// the syntax, so callers ask whether they have run out once a header or macroblock is done.
class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> bytes) : frame(bytes) { MoveTo(0); }

  // Counts are 1 to 32, but any number of bits may be flushed.
  uint32_t Peek(int count) const { return window >> (32 - count); }
  void Flush(size_t count) { MoveTo(position + count); }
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
    MoveTo(position);
  }

  void MoveTo(size_t bit) {
    position = bit;
    window = BitsAt(frame, position) >> 32;
  }

  std::span<const uint8_t> Frame() const { return frame; }
  size_t Position() const { return position; }
  bool RanOut() const { return position > 8 * frame.size(); }

  // From the byte that holds the next bit.
  std::span<const uint8_t> Rest() const { return frame.last(BytesLeft()); }
  size_t BytesLeft() const { return frame.size() - std::min(position / 8, frame.size()); }

 private:
  std::span<const uint8_t> frame;
  size_t position = 0;  // in bits
  uint32_t window = 0;  // the 32 bits from there on
};

// Serves a few codes from one load, and counts their bits only afterwards: a marker bit at the
// bottom of the window moves up with them.
class WideBitReader {
 public:
  static constexpr int kBitsPerRefill = 57;

  explicit WideBitReader(size_t bit) : loadedAt(bit) {}

  void Refill(std::span<const uint8_t> frame) {
    loadedAt = Position();
    wideWindow = BitsAt(frame, loadedAt) | 1;
  }
  uint64_t Window() const { return wideWindow; }
  void Consume(int count) { wideWindow <<= count; }
  size_t Position() const { return loadedAt + __builtin_ctzll(wideWindow); }

 private:
  size_t loadedAt;
  uint64_t wideWindow = 1;
};

}  // namespace imx
