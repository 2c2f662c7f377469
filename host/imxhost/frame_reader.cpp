#include "host/imxhost/frame_reader.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

namespace imx {
namespace {

std::string EndsAfter(uint64_t bytes, size_t frameBytes) {
  return "the input ends after " + std::to_string(bytes) + " of the frame's " +
         std::to_string(frameBytes) + " bytes";
}

}  // namespace

FrameReader::FrameReader(File& source, size_t bytes)
    : file(source), frameBytes(bytes), mappable(source.RegularSize().has_value()) {}

bool FrameReader::Map(std::span<const uint8_t>& frame) {
  const std::optional<uint64_t> size = file.UncutSize();
  if (!size) return false;
  const uint64_t offset = file.Position();
  const size_t count =
      *size > offset ? static_cast<size_t>(std::min<uint64_t>(frameBytes, *size - offset)) : 0;
  if (count == 0) {
    frame = {};
    return true;
  }
  if (!mapping.Map(file.Descriptor(), offset, count)) return false;
  // As a read would have moved it, for the frames after and whoever reads the descriptor next.
  file.Seek(offset + count);
  frame = mapping.View();
  return true;
}

std::span<const uint8_t> FrameReader::Next() {
  mapping.Unmap();
  std::span<const uint8_t> frame;
  // Read, from where the mapping stopped, once the system will not map.
  if (mappable && !Map(frame)) mappable = false;
  if (!mappable) {
    copy.resize(frameBytes);
    frame = {copy.data(), file.Read(copy)};
  }
  handed = frame.size();
  return frame;
}

void FrameReader::RequireWhole() {
  // A cut within the frame's last page leaves its end in place, reading as zeros.
  file.UncutSize();
  // Cut, and grown again.
  if (mapping.Lost()) throw std::runtime_error("the input was cut short while its frame was read");
  if (handed < frameBytes) throw std::runtime_error(EndsAfter(handed, frameBytes));
}

}  // namespace imx
