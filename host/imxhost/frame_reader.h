// Hands out the frames of an input of frames of one size, from where the input stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/imxhost/file.h"
#include "host/imxhost/guarded_mapping.h"

namespace imx {

// A regular file is mapped (mmap) rather than read: a frame of 16-bit RGB is megabytes, and copying
// it out of the system's cache adds a third to its encode. Only the frame in hand is mapped, so
// memory does not grow with the file. The file's size is taken for each frame, and pages that a
// file cut short takes away from the frame in hand read as zeros in place of SIGBUS, which
// RequireWhole() then refuses: whatever the file does, the run ends with a word.
class FrameReader {
 public:
  FrameReader(File& source, size_t bytes);

  // The next frame, or what the file holds of it; empty at its end. Valid until the next call.
  // Throws where a regular file was cut short.
  std::span<const uint8_t> Next();
  // Throws, saying where the input ends, if the frame handed out last is short or was cut short
  // while it was in use. Call it again once the frame has been used, before anything is kept of it.
  void RequireWhole();

 private:
  // Maps the next frame; false where the system will not.
  bool Map(std::span<const uint8_t>& frame);

  File& file;
  size_t frameBytes;
  std::vector<uint8_t> copy;
  GuardedMapping mapping;
  bool mappable;
  size_t handed = 0;  // bytes of the frame handed out last
};

}  // namespace imx
