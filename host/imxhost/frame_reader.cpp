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
  const std::optional<uint64_t> size = file.RegularSize();
  if (!size) return false;
  // A file now shorter than what was read of it was cut short under the run, which is no end; a
  // read finds that itself.
  if (*size < offset) throw std::runtime_error(EndsAfter(0, frameBytes));
  if (offset == *size) {
    frame = {};
    return true;
  }
  const size_t count = static_cast<size_t>(std::min<uint64_t>(frameBytes, *size - offset));
  if (!mapping.Map(file.Descriptor(), offset, count)) return false;
  offset += count;
  frame = mapping.View();
  return true;
}

std::span<const uint8_t> FrameReader::Next() {
  mapping.Unmap();
  start = offset;
  std::span<const uint8_t> frame;
  if (mappable && !Map(frame)) {
    // Read from where the mapping stopped.
    mappable = false;
    file.Seek(offset);
  }
  if (!mappable) {
    copy.resize(frameBytes);
    frame = {copy.data(), file.Read(copy)};
    offset += frame.size();
  }
  handed = frame.size();
  return frame;
}

void FrameReader::RequireWhole() const {
  if (!mapping.Lost()) {
    if (handed < frameBytes) throw std::runtime_error(EndsAfter(handed, frameBytes));
    return;
  }
  const uint64_t size = file.RegularSize().value_or(0);
  const uint64_t left = size > start ? size - start : 0;
  if (left < frameBytes) throw std::runtime_error(EndsAfter(left, frameBytes));
  throw std::runtime_error("the input was cut short while its frame was read");
}

}  // namespace imx
