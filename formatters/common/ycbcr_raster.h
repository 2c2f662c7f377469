// What the YCbCr raster formats have in common. Each family describes its format by a struct:
//
//   kSampleBytes, kTwoBitPlane, kV210   from YCbCrFormat
//   kCodeBits                           the depth of the codes that it loads and stores
//   LoadPair(row, x), StorePair(row, x, pair)       pixels x and x + 1
//   LoadLanes(row, x), StoreLanes(row, x, pixels)   pixels x to x + 15; loads keep 10 bits at most
//
// A 16-bit code is the 8-bit studio code x 256, whatever the format makes of it in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engines/pixels.h"
#include "platform/raster_enums.h"

namespace imx {

// A place in a row of the raster, from which pixels are counted. No alignment is assumed.
template <class Byte>
struct RasterRow {
  Byte* samples;
  bool chromaFirst = false;  // Cb Y0 Cr Y1, not Y0 Cb Y1 Cr
  Byte* lowBits = nullptr;   // 8+2-bit: the same place in the 2-bit plane
  size_t firstSlot = 0;      // v210: which of its word's three samples the place is
};
using SourceRow = RasterRow<const uint8_t>;
using TargetRow = RasterRow<uint8_t>;

// The slot of a v210 word that starts at a bit phase.
constexpr size_t SlotOfPhase(uint32_t phase) { return phase == 10 || phase == 20 ? phase / 10 : 0; }

template <uint8_t kBytes>
struct YCbCrFormat {
  static constexpr uint8_t kSampleBytes = kBytes;
  static constexpr bool kTwoBitPlane = false;
  static constexpr bool kV210 = false;
};

template <class Format>
constexpr size_t PackedRowBytes(size_t width) {
  return Format::kV210 ? V210RowBytes(width) : 2 * width * Format::kSampleBytes;
}

// The depth of what Format::LoadLanes gives.
template <class Format>
inline constexpr int kLaneBits = Format::kCodeBits == 8 ? 8 : 10;

// Cuts a pair of 16-bit codes down to the format's depth, and stores it.
template <class Format>
void StoreCodes16(const TargetRow& row, size_t x, PixelPair codes) {
  Format::StorePair(row, x,
                    codes.Map([](int32_t code) { return code >> (16 - Format::kCodeBits); }));
}

// The four samples of a pixel pair in the order Y0 Y1 Cb Cr, where each is a whole Sample.
template <class Sample>
IMX_INLINE std::array<Sample, 4> LoadPackedPair(const SourceRow& row, size_t x) {
  const auto s = Load<std::array<Sample, 4>>(row.samples + 2 * x * sizeof(Sample));
  if (row.chromaFirst) return {s[1], s[3], s[0], s[2]};
  return {s[0], s[2], s[1], s[3]};
}

template <class Sample>
IMX_INLINE void StorePackedPair(const TargetRow& row, size_t x, Sample y0, Sample y1, Sample cb,
                                Sample cr) {
  Store(row.samples + 2 * x * sizeof(Sample),
        row.chromaFirst ? std::array{cb, y0, cr, y1} : std::array{y0, cb, y1, cr});
}

// A format whose samples are the codes themselves.
template <class Sample>
struct PlainCodeFormat : YCbCrFormat<sizeof(Sample)> {
  static constexpr int kCodeBits = 8 * sizeof(Sample);

  static PixelPair LoadPair(const SourceRow& row, size_t x) {
    const auto [y0, y1, cb, cr] = LoadPackedPair<Sample>(row, x);
    return {y0, y1, cb, cr};
  }

  static void StorePair(const TargetRow& row, size_t x, PixelPair pair) {
    StorePackedPair<Sample>(row, x, pair.y0, pair.y1, pair.cb, pair.cr);
  }
};

// The 32 samples of sixteen pixels in the order of memory.
using SampleStream = std::array<U16x8, 4>;

IMX_INLINE SampleStream Interleave(const PixelLanes& pixels, bool chromaFirst) {
  const auto weave = [](U16x8 a, U16x8 b, U16x8 c, U16x8 d) {
    return SampleStream{InterleaveLow(a, b), InterleaveHigh(a, b), InterleaveLow(c, d),
                        InterleaveHigh(c, d)};
  };
  const U16x8 leftChroma = InterleaveLow(pixels.cb, pixels.cr);
  const U16x8 rightChroma = InterleaveHigh(pixels.cb, pixels.cr);
  return chromaFirst ? weave(leftChroma, pixels.left, rightChroma, pixels.right)
                     : weave(pixels.left, leftChroma, pixels.right, rightChroma);
}

IMX_INLINE PixelLanes Deinterleave(const SampleStream& stream, bool chromaFirst) {
  // Three perfect shuffles sort 32 lanes by their index modulo 4.
  SampleStream s = stream;
  for (int round = 0; round < 3; ++round) {
    s = {InterleaveLow(s[0], s[2]), InterleaveHigh(s[0], s[2]), InterleaveLow(s[1], s[3]),
         InterleaveHigh(s[1], s[3])};
  }
  if (chromaFirst) return {InterleaveLow(s[1], s[3]), InterleaveHigh(s[1], s[3]), s[0], s[2]};
  return {InterleaveLow(s[0], s[2]), InterleaveHigh(s[0], s[2]), s[1], s[3]};
}

IMX_INLINE SampleStream LoadStream(const uint8_t* words) {
  return {Load<U16x8>(words), Load<U16x8>(words + 16), Load<U16x8>(words + 32),
          Load<U16x8>(words + 48)};
}

IMX_INLINE void StoreStream(uint8_t* words, const SampleStream& stream) {
  for (size_t i = 0; i < stream.size(); ++i) Store(words + 16 * i, stream[i]);
}

// Samples of one byte, as in an 8-bit raster and in the high plane of an 8+2-bit one.
IMX_INLINE PixelLanes LoadByteLanes(const SourceRow& row, size_t x) {
  const auto a = Load<U16x8>(row.samples + 2 * x);
  const auto b = Load<U16x8>(row.samples + 2 * x + 16);
  const auto sort = [](U16x8 left, U16x8 right, U16x8 leftChroma, U16x8 rightChroma) {
    const U16x8 chroma =
        As<uint16_t>(PackUnsigned(As<int16_t>(leftChroma), As<int16_t>(rightChroma)));
    return PixelLanes{left, right, chroma & 0xFF, chroma >> 8};
  };
  return row.chromaFirst ? sort(a >> 8, b >> 8, a & 0xFF, b & 0xFF)
                         : sort(a & 0xFF, b & 0xFF, a >> 8, b >> 8);
}

// The first kPixels of them; every lane must be at most 255.
template <int kPixels = 16>
IMX_INLINE void StoreByteLanes(const TargetRow& row, size_t x, const PixelLanes& pixels) {
  const U8x16 luma = PackUnsigned(As<int16_t>(pixels.left), As<int16_t>(pixels.right));
  const U8x16 chroma = As<uint8_t>(pixels.cb | pixels.cr << 8);
  const auto store = [&](U8x16 first, U8x16 second) {
    uint8_t* out = row.samples + 2 * x;
    if constexpr (kPixels == 4) return StoreLow(out, InterleaveLow(first, second));
    Store(out, InterleaveLow(first, second));
    if constexpr (kPixels == 16) Store(out + 16, InterleaveHigh(first, second));
  };
  row.chromaFirst ? store(chroma, luma) : store(luma, chroma);
}

}  // namespace imx
