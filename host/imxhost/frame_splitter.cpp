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
constexpr size_t kPrefixZeros = kStartCodePrefix.size() - 1;
constexpr size_t kStartCodeBytes = kStartCodePrefix.size() + 1;
constexpr uint8_t kPictureStartCode = 0x00;
constexpr uint8_t kFirstSliceCode = 0x01;  // the slice's row, counted from 1
constexpr uint8_t kLastSliceCode = 0xAF;
constexpr uint8_t kSequenceHeaderCode = 0xB3;
constexpr uint8_t kSequenceEndCode = 0xB7;
constexpr size_t kSequenceHeaderBytes = 12;  // as far as the bit rate
constexpr size_t kReadSize = 1 << 16;

// Where the first start code at or after `from` begins, or the size of `bytes`. Its code byte lies
// within `bytes`.
size_t FindStartCode(std::span<const uint8_t> bytes, size_t from) {
  // The prefix's last byte, since zero padding holds none.
  for (size_t at = from + kPrefixZeros; at + 1 < bytes.size(); ++at) {
    const void* found = std::memchr(&bytes[at], kStartCodePrefix.back(), bytes.size() - 1 - at);
    if (found == nullptr) break;
    at = static_cast<const uint8_t*>(found) - bytes.data();
    if (bytes[at - 1] == 0 && bytes[at - 2] == 0) return at - kPrefixZeros;
  }
  return bytes.size();
}

bool StartsWithCode(std::span<const uint8_t> bytes, uint8_t code) {
  return bytes.size() >= kStartCodeBytes &&
         std::ranges::equal(bytes.first(kStartCodePrefix.size()), kStartCodePrefix) &&
         bytes[kStartCodePrefix.size()] == code;
}

bool StartsWithHeader(std::span<const uint8_t> bytes) {
  return bytes.size() >= kSequenceHeaderBytes && StartsWithCode(bytes, kSequenceHeaderCode);
}

// Whether `bytes`, after which the input ends, are a sequence header cut short: fewer bytes than
// one, that begin with its start code or with as much of it as they hold.
bool StartsACutHeader(std::span<const uint8_t> bytes) {
  const size_t prefix = std::min(bytes.size(), kStartCodePrefix.size());
  return bytes.size() < kSequenceHeaderBytes &&
         std::ranges::equal(bytes.first(prefix), std::span(kStartCodePrefix).first(prefix)) &&
         (bytes.size() == prefix || bytes[prefix] == kSequenceHeaderCode);
}

// Where the frame that `bytes` begin with ends, if not at `stored`. What follows a second picture,
// or a slice of a row above the last slice's, is another picture's data that lost its headers,
// which the next call reports: in a picture, slices come in order of their rows (ISO/IEC 13818-2
// section 6.3.16).
size_t FrameEnd(std::span<const uint8_t> bytes, size_t stored) {
  const size_t end = std::min(stored, bytes.size());
  bool picture = false;
  uint8_t row = 0;  // of the last slice
  for (size_t at = FindStartCode(bytes, 1); at < end; at = FindStartCode(bytes, at + 1)) {
    const uint8_t code = bytes[at + kStartCodePrefix.size()];
    if (code == kSequenceHeaderCode || code == kSequenceEndCode) return at;
    if (code == kPictureStartCode) {
      if (picture) return at;
      picture = true;
    } else if (code >= kFirstSliceCode && code <= kLastSliceCode) {
      if (code < row) return at;
      row = code;
    }
  }
  return end;
}

size_t TrailingZeros(std::span<const uint8_t> bytes) {
  return std::find_if(bytes.rbegin(), bytes.rend(), [](uint8_t byte) { return byte != 0; }) -
         bytes.rbegin();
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

FrameSplitter::FrameSplitter(File& stream, StoredBytes frameSize, size_t largest)
    : file(stream),
      storedBytes(std::move(frameSize)),
      largestStored(largest),
      buffer(kReadSize),
      position(stream.Position()),
      firstByte(position) {}

std::span<const uint8_t> FrameSplitter::Next() {
  Drop(std::exchange(taken, 0));
  uint64_t start = position;
  const bool first = previousStored == 0;
  uint64_t zeros = 0;
  if (first) {
    zeros = SkipZeros(largestStored);
    if (zeros > largestStored) {
      const std::string read = std::to_string(position + held - firstByte);
      throw InputWithoutFrames(
          "the input holds no frame in " +
          (firstByte == 0 ? "its first " + read + " bytes"
                          : "the " + read + " bytes from byte " + std::to_string(firstByte)));
    }
  } else {
    // A sequence may end after a frame. Zeros may follow its end code, and then the end of the
    // input or the next sequence; anything else is named by the byte after those zeros.
    SkipPadding(std::exchange(trailingZeros, 0), start);
    Fill(kStartCodeBytes);
    if (StartsWithCode({buffer.data(), held}, kSequenceEndCode)) {
      Drop(kStartCodeBytes);
      SkipPadding(0, position);
      start = position;
    }
  }
  Fill(kSequenceHeaderBytes);
  if (held == 0) return {};
  if (!StartsWithHeader({buffer.data(), held})) {
    if (StartsACutHeader({buffer.data(), held})) {
      throw std::runtime_error("the input ends " + std::to_string(held) +
                               " bytes into the sequence header at byte " + std::to_string(start));
    }
    throw std::runtime_error("no MPEG-2 sequence header at byte " + std::to_string(start));
  }
  const size_t stored = storedBytes(SequenceHeader::Of({buffer.data(), held}), start);
  previousStored = stored;
  // The zeros before the first frame are held to its own stored size.
  if (first && zeros >= stored) throw std::runtime_error(LostFrame(start));

  // A start code that begins within the stored size may end beyond it.
  Fill(stored + kStartCodeBytes - 1);
  const std::span<const uint8_t> bytes(buffer.data(), std::min(held, stored + kStartCodeBytes - 1));
  taken = FrameEnd(bytes, stored);
  trailingZeros = TrailingZeros(bytes.first(taken));
  return bytes.first(taken);
}

uint64_t FrameSplitter::SkipZeros(uint64_t most) {
  uint64_t skipped = 0;
  for (;;) {
    const auto* const begin = buffer.data();
    const size_t zeros =
        std::find_if(begin, begin + held, [](uint8_t byte) { return byte != 0; }) - begin;
    if (zeros < held) {
      const bool opensStartCode = zeros >= kPrefixZeros && buffer[zeros] == kStartCodePrefix.back();
      const size_t padding = zeros - (opensStartCode ? kPrefixZeros : 0);
      Drop(padding);
      return skipped + padding;
    }
    const size_t kept = std::min(held, kPrefixZeros);
    skipped += held - kept;
    Drop(held - kept);
    if (skipped > most) return skipped;
    Fill(kept + kReadSize);
    if (held == kept) {
      Drop(kept);
      return skipped + kept;
    }
  }
}

void FrameSplitter::SkipPadding(uint64_t before, uint64_t from) {
  // A run as long as the stored size of the frame before is a frame that was lost.
  const uint64_t most = previousStored > before ? previousStored - before : 0;
  const uint64_t skipped = SkipZeros(most);
  if (skipped > most) {
    throw std::runtime_error("only zeros from byte " + std::to_string(from) +
                             ", where the frame should start, for more than " +
                             std::to_string(most) + " bytes");
  }
  if (before + skipped >= previousStored) throw std::runtime_error(LostFrame(from));
}

std::string FrameSplitter::LostFrame(uint64_t from) const {
  const std::string end = held == 0 ? "the end of the input" : "byte " + std::to_string(position);
  return "only zeros from byte " + std::to_string(from) + ", where the frame should start, to " +
         end;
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
