// Cuts a stream into frames at its sequence headers, whether or not the frames are padded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/imxhost/files.h"

namespace imx {

// What the first bytes of a frame say about it; ISO/IEC 13818-2 section 6.2.2.1.
struct SequenceHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitRate = 0;  // bits per second

  // Throws std::runtime_error unless `frame` starts with one.
  static SequenceHeader Of(std::span<const uint8_t> frame);
};

class FrameSplitter {
 public:
  explicit FrameSplitter(File& stream);

  // Valid until the next call; empty at the end of the stream. Throws std::runtime_error for a run
  // of bytes too long to be a frame.
  std::span<const uint8_t> Next();

 private:
  std::span<const uint8_t> Cut();

  File& file;
  std::vector<uint8_t> buffer;
  size_t held = 0;   // bytes in the buffer
  size_t taken = 0;  // of those, the ones that were handed out last
};

}  // namespace imx
