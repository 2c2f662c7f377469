// Cuts a stream into frames, whether or not the frames are padded. Each frame begins with a
// sequence header, which tells the size that the frame is stored in. Zeros may follow it, fewer
// than that size, since as many are a frame that was lost. A sequence end code may follow a frame,
// and zeros may follow the end code, before the next sequence header or the end of the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/imxhost/file.h"

namespace imx {

// What the first bytes of a frame say about it; ISO/IEC 13818-2 section 6.2.2.1.
struct SequenceHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitRate = 0;  // bits per second

  // Throws std::runtime_error unless `frame` starts with one.
  static SequenceHeader Of(std::span<const uint8_t> frame);
};

// Where the stream starts with more zeros than any frame is stored in.
class InputWithoutFrames : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FrameSplitter {
 public:
  // The size of a frame stored with the header at byte `at`. Throws std::runtime_error for one of
  // no format.
  using StoredBytes = std::function<size_t(const SequenceHeader& header, uint64_t at)>;

  // Reads `stream` from where it stands, and names bytes by their place in the file. No frame is
  // stored in more than `largestStored` bytes.
  FrameSplitter(File& stream, StoredBytes frameSize, size_t largestStored);

  // Valid until the next call; empty at the end of the stream. A frame ends after its stored size,
  // or sooner at the next sequence header, at a sequence end code, where a second picture starts or
  // at a slice of a row above the one before, which belongs to another picture's data. Throws
  // std::runtime_error, naming the byte where the frame should start, if what follows the zeros
  // there is not a sequence header, or if there are no fewer zeros than the stored size of the
  // frame before (for the first frame, its own). Reads no further into a run of zeros than it
  // takes to know that the run is too long.
  std::span<const uint8_t> Next();
  // Whether the input ends within the stored size of the frame handed out last.
  bool InputEndsWithin() const { return held < previousStored && taken == held; }

 private:
  // Passes over zeros, but for the two that open a start code, and gives their count; at the end
  // of the stream the buffer is empty. Stops once more than `most` have passed.
  uint64_t SkipZeros(uint64_t most);
  // Passes over the zeros from `from`, the zeros that end the frame before being `before` of them,
  // and throws if they are too many to be padding.
  void SkipPadding(uint64_t before, uint64_t from);
  // What to say of zeros from `from` to where the buffer stands that are a frame that was lost.
  std::string LostFrame(uint64_t from) const;
  // Reads until the buffer holds `bytes`, or the stream ends.
  void Fill(size_t bytes);
  void Drop(size_t bytes);

  File& file;
  StoredBytes storedBytes;
  size_t largestStored;
  std::vector<uint8_t> buffer;
  size_t held = 0;            // bytes in the buffer
  size_t taken = 0;           // of those, the ones that were handed out last
  uint64_t position = 0;      // of the buffer's first byte in the file; in a pipe, in what it gave
  uint64_t firstByte = 0;     // where the file stood when the splitter took it
  size_t previousStored = 0;  // the stored size of the frame handed out last; 0 before the first
  size_t trailingZeros = 0;   // those that end the frame handed out last
};

}  // namespace imx
