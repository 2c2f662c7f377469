#include "host/imxhost/frame_splitter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace imx {
namespace {

constexpr std::array<uint8_t, 3> kStartCodePrefix{0x00, 0x00, 0x01};
constexpr size_t kStartCodeBytes = kStartCodePrefix.size() + 1;
constexpr uint8_t kPictureStartCode = 0x00;
constexpr uint8_t kSequenceHeaderCode = 0xB3;
constexpr size_t kSequenceHeaderBytes = 12;  // as far as the bit rate
constexpr size_t kReadSize = 1 << 16;

// The first start code `code` that starts at or after `from`, or the size of `bytes`.
size_t FindStartCode(std::span<const uint8_t> bytes, size_t from, uint8_t code) {
  // The prefix's last byte, since zero padding holds none.
  constexpr size_t kLast = kStartCodePrefix.size() - 1;
  for (size_t at = from + kLast; at + 1 < bytes.size(); ++at) {
    const void* found = std::memchr(&bytes[at], kStartCodePrefix[kLast], bytes.size() - 1 - at);
    if (found == nullptr) break;
    at = static_cast<const uint8_t*>(found) - bytes.data();
    if (bytes[at + 1] == code &&
        std::ranges::equal(bytes.subspan(at - kLast, kLast + 1), kStartCodePrefix)) {
      return at - kLast;
    }
  }
  return bytes.size();
}

bool StartsWithHeader(std::span<const uint8_t> bytes) {
  return bytes.size() >= kSequenceHeaderBytes &&
         FindStartCode(bytes.first(kStartCodeBytes), 0, kSequenceHeaderCode) == 0;
}

}  // namespace

SequenceHeader SequenceHeader::Of(std::span<const uint8_t> frame) {
  if (!StartsWithHeader(frame)) {
    throw std::runtime_error("no MPEG-2 sequence header where the frame should start");
  }
  uint64_t fields = 0;
  for (const uint8_t byte : frame.subspan(kStartCodeBytes, sizeof fields)) {
    fields = fields << 8 | byte;
  }
  return {.width = static_cast<uint32_t>(fields >> 52),
          .height = static_cast<uint32_t>(fields >> 40 & 0xFFF),
          .bitRate = static_cast<uint32_t>(fields >> 14 & 0x3FFFF) * 400};
}

FrameSplitter::FrameSplitter(File& stream, StoredBytes frameSize)
    : file(stream), storedBytes(std::move(frameSize)), buffer(kReadSize) {}

std::span<const uint8_t> FrameSplitter::Next() {
  Drop(std::exchange(taken, 0));
  const uint64_t start = position;
  if (!SkipZeros()) return {};
  Fill(kSequenceHeaderBytes);
  if (!StartsWithHeader({buffer.data(), held})) {
    throw std::runtime_error("no MPEG-2 sequence header at byte " + std::to_string(start));
  }
  const size_t stored = storedBytes(SequenceHeader::Of({buffer.data(), held}));

  // A start code that begins within the stored size may end beyond it.
  Fill(stored + kStartCodeBytes - 1);
  const std::span<const uint8_t> bytes(buffer.data(), std::min(held, stored + kStartCodeBytes - 1));
  // What follows a second picture is a frame that lost its header, which the next call reports.
  const size_t picture = FindStartCode(bytes, kStartCodeBytes, kPictureStartCode);
  taken = std::min({FindStartCode(bytes, 1, kSequenceHeaderCode),
                    FindStartCode(bytes, picture + 1, kPictureStartCode), stored, held});
  return bytes.first(taken);
}

bool FrameSplitter::SkipZeros() {
  for (;;) {
    const auto* const begin = buffer.data();
    const size_t zeros =
        std::find_if(begin, begin + held, [](uint8_t byte) { return byte != 0; }) - begin;
    const bool found = zeros < held;  // a byte other than zero
    Drop(zeros - std::min(zeros, kStartCodePrefix.size() - 1));
    if (found) return true;
    const size_t before = held;
    Fill(held + kReadSize);
    if (held == before) return false;
  }
}

void FrameSplitter::Fill(size_t bytes) {
  if (held >= bytes) return;
  if (buffer.size() < bytes) buffer.resize(bytes);
  held += file.Read({&buffer[held], bytes - held});
}

void FrameSplitter::Drop(size_t bytes) {
  held -= bytes;
  std::memmove(buffer.data(), buffer.data() + bytes, held);
  position += bytes;
}

}  // namespace imx
