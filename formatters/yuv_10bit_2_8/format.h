// YUV_10Bit_2_8: 10-bit 4:2:2 YCbCr in two planes. The high eight bits lie as in an 8-bit raster.
// The low two bits of a pixel pair's four samples share one byte, the first sample's lowest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engines/output_formatter.h"
#include "formatters/common/ycbcr_raster.h"

namespace imx {

struct Yuv10Bit2_8 : YCbCrFormat<1> {
  static constexpr int kCodeBits = 10;
  static constexpr bool kTwoBitPlane = true;

  // Where the low bits of Y0, Y1, Cb and Cr lie in their byte.
  static constexpr PixelPair LowBitShifts(bool chromaFirst) {
    return chromaFirst ? PixelPair{2, 6, 0, 4} : PixelPair{0, 4, 2, 6};
  }

  static PixelPair LoadPair(const SourceRow& row, size_t x) {
    const auto [y0, y1, cb, cr] = LoadPackedPair<uint8_t>(row, x);
    const PixelPair low = LowBitShifts(row.chromaFirst).Map([&](int32_t shift) {
      return row.lowBits[x / 2] >> shift & 3;
    });
    return {y0 << 2 | low.y0, y1 << 2 | low.y1, cb << 2 | low.cb, cr << 2 | low.cr};
  }

  static void StorePair(const TargetRow& row, size_t x, PixelPair pair) {
    StorePackedPair<uint8_t>(row, x, pair.y0 >> 2, pair.y1 >> 2, pair.cb >> 2, pair.cr >> 2);
    const PixelPair shift = LowBitShifts(row.chromaFirst);
    row.lowBits[x / 2] = (pair.y0 & 3) << shift.y0 | (pair.y1 & 3) << shift.y1 |
                         (pair.cb & 3) << shift.cb | (pair.cr & 3) << shift.cr;
  }

  IMX_INLINE static PixelLanes LoadLanes(const SourceRow& row, size_t x) {
    const PixelLanes high = LoadByteLanes(row, x);
    const U16x8 bytes = As<uint16_t>(InterleaveLow(LoadLow<U8x16>(row.lowBits + x / 2), U8x16{}));
    const U16x8 luma = row.chromaFirst ? bytes >> 2 : bytes;
    const U16x8 chroma = row.chromaFirst ? bytes : bytes >> 2;
    const auto join = [](U16x8 highBits, U16x8 lowBits) { return highBits << 2 | (lowBits & 3); };
    return {join(high.left, InterleaveLow(luma, luma >> 4)),
            join(high.right, InterleaveHigh(luma, luma >> 4)), join(high.cb, chroma),
            join(high.cr, chroma >> 4)};
  }

  template <int kPixels = 16>
  IMX_INLINE static void StoreLanes(const TargetRow& row, size_t x, const PixelLanes& pixels) {
    StoreByteLanes<kPixels>(row, x, pixels.Map([](U16x8 codes) { return codes >> 2; }));

    const PixelLanes low = pixels.Map([](U16x8 codes) { return codes & 3; });
    const auto joinPairs = [](U16x8 luma) {
      return MulAddPairs(As<int16_t>(luma), BroadcastPair(1, 1 << 4));
    };
    const I16x8 luma = PackSigned(joinPairs(low.left), joinPairs(low.right));
    const I16x8 chroma = As<int16_t>(low.cb | low.cr << 4);
    const U8x16 bytes =
        PackUnsigned(row.chromaFirst ? chroma | luma << 2 : luma | chroma << 2, I16x8{});
    std::memcpy(row.lowBits + x / 2, &bytes, kPixels / 2);
  }
};

// Where a macroblock's high bits are; null unless both its planes are given.
inline const uint8_t* HighPlaneOf(const MacroblockParams_t* params) {
  return params && params->secondPlane ? params->position : nullptr;
}

// Stores one pixel pair from samples with kFractionBits bits below the 8-bit level.
template <int kFractionBits>
void PackPairWithFraction(uint8_t* highBits, uint8_t* lowBits, const ComponentPositions& positions,
                          const uint16_t* luma, const uint16_t* cb, const uint16_t* cr) {
  const PixelPair samples{luma[0], luma[1], *cb, *cr};
  Yuv10Bit2_8::StorePair({highBits, positions[0] != 0, lowBits}, 0,
                         samples.Map([](int32_t v) { return v >> (kFractionBits - 2); }));
}

// From block samples, and from 16-bit codes.
inline constexpr auto& Pack10Bit2_8Pair = PackPairWithFraction<6>;
inline constexpr auto& Pack10Bit2_8Pair16 = PackPairWithFraction<8>;

}  // namespace imx
