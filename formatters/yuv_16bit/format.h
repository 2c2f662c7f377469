// The two 4:2:2 YCbCr formats whose samples are 16-bit words.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "formatters/common/words_2_14.h"
#include "formatters/common/ycbcr_raster.h"

namespace imx {

// YUV_USHORT_10_6: the word is the 16-bit code. Its six low bits are no part of the value.
struct YuvUShort10_6 : PlainCodeFormat<uint16_t> {
  IMX_INLINE static PixelLanes LoadLanes(const SourceRow& row, size_t x) {
    return Deinterleave(LoadStream(row.samples + 4 * x), row.chromaFirst).Map([](U16x8 words) {
      return words >> 6;
    });
  }

  IMX_INLINE static void StoreLanes(const TargetRow& row, size_t x, const PixelLanes& pixels) {
    StoreStream(row.samples + 4 * x, Interleave(pixels, row.chromaFirst));
  }
};

// YUV_USHORT_2_14: signed words in which luma runs from 0 (black) to 16384 (white), and chroma
// from -8192 to 8192.
struct YuvUShort2_14 : YCbCrFormat<2> {
  static constexpr int kCodeBits = 16;

  // Luma is word x 219 / 64 + 4096, and chroma word x 7 / 2 + 32768; halves round up.
  static constexpr int32_t LumaCode(int32_t word) {
    return std::clamp((219 * word + (4096 << 6) + 32) >> 6, 0, 65535);
  }
  static constexpr int32_t ChromaCode(int32_t word) {
    return std::clamp((7 * word + (32768 << 1) + 1) >> 1, 0, 65535);
  }

  static PixelPair LoadPair(const SourceRow& row, size_t x) {
    const auto [y0, y1, cb, cr] = LoadPackedPair<int16_t>(row, x);
    return PixelPair{y0, y1, cb, cr}.Map(LumaCode, ChromaCode);
  }

  static void StorePair(const TargetRow& row, size_t x, PixelPair pair) {
    YuvUShort10_6::StorePair(row, x, pair.Map(kLumaWord, kChromaWord));
  }

  // LumaCode >> 6 and ChromaCode >> 6, each of which is ((word x factor + 512) >> 16) + origin.
  // Adding 512 to the low half of the product may carry; a true comparison gives -1.
  IMX_INLINE static PixelLanes LoadLanes(const SourceRow& row, size_t x) {
    const auto toCode = [](U16x8 words, int16_t factor, int16_t origin) {
      const I16x8 high = MulHigh(As<int16_t>(words), Broadcast<I16x8>(factor));
      const I16x8 carry = words * static_cast<uint16_t>(factor) >= 0x10000 - 512;
      return As<uint16_t>(Clamp(high - carry + origin, 0, 1023));
    };
    return Deinterleave(LoadStream(row.samples + 4 * x), row.chromaFirst)
        .Map([&](U16x8 words) { return toCode(words, 219 << 4, 64); },
             [&](U16x8 words) { return toCode(words, 7 << 9, 512); });
  }

  IMX_INLINE static void StoreLanes(const TargetRow& row, size_t x, const PixelLanes& pixels) {
    YuvUShort10_6::StoreLanes(row, x, pixels.Map(kLumaWord, kChromaWord));
  }
};

}  // namespace imx
