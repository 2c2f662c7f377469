#include "host/imxhost/frame_splitter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace imx {
namespace {

constexpr std::array<uint8_t, 4> kSequenceHeaderCode{0x00, 0x00, 0x01, 0xB3};
constexpr size_t kLongestFrame = 1 << 20;  // four times the longest IMX frame
constexpr size_t kReadSize = 1 << 16;      // small, since what lies beyond a frame is moved

// The first header that starts at or after `from`, or the size of `bytes`.
size_t FindHeader(std::span<const uint8_t> bytes, size_t from) {
  // The code's last byte is its rarest.
  constexpr size_t kLast = kSequenceHeaderCode.size() - 1;
  for (size_t at = from + kLast; at < bytes.size(); ++at) {
    const void* found = std::memchr(&bytes[at], kSequenceHeaderCode[kLast], bytes.size() - at);
    if (found == nullptr) break;
    at = static_cast<const uint8_t*>(found) - bytes.data();
    if (std::ranges::equal(bytes.subspan(at - kLast, kLast + 1), kSequenceHeaderCode)) {
      return at - kLast;
    }
  }
  return bytes.size();
}

}  // namespace

SequenceHeader SequenceHeader::Of(std::span<const uint8_t> frame) {
  constexpr size_t kBytes = 12;
  if (frame.size() < kBytes || FindHeader(frame.first(kBytes), 0) != 0) {
    throw std::runtime_error("no MPEG-2 sequence header where the frame should start");
  }
  uint64_t fields = 0;
  for (const uint8_t byte : frame.subspan(kSequenceHeaderCode.size(), sizeof fields)) {
    fields = fields << 8 | byte;
  }
  return {.width = static_cast<uint32_t>(fields >> 52),
          .height = static_cast<uint32_t>(fields >> 40 & 0xFFF),
          .bitRate = static_cast<uint32_t>(fields >> 14 & 0x3FFFF) * 400};
}

FrameSplitter::FrameSplitter(File& stream) : file(stream), buffer(kLongestFrame + kReadSize) {}

std::span<const uint8_t> FrameSplitter::Next() {
  const std::span<const uint8_t> run = Cut();
  // Zeros may precede the first header.
  return std::ranges::all_of(run, [](uint8_t byte) { return byte == 0; }) && taken < held ? Cut()
                                                                                          : run;
}

std::span<const uint8_t> FrameSplitter::Cut() {
  held -= taken;
  std::memmove(buffer.data(), buffer.data() + taken, held);

  for (size_t from = 1;;) {
    taken = FindHeader({buffer.data(), held}, from);
    if (taken < held) break;
    if (held > kLongestFrame) {
      throw std::runtime_error("more than a megabyte without an MPEG-2 sequence header");
    }
    // A code may straddle two reads.
    if (held >= kSequenceHeaderCode.size()) from = held - kSequenceHeaderCode.size() + 1;
    const size_t count = file.Read({&buffer[held], kReadSize});
    if (count == 0) break;
    held += count;
  }
  return {buffer.data(), taken};
}

}  // namespace imx
