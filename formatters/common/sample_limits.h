// The last steps of every reader: bring a sample to the blocks' depth, limit it and centre it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engines/pixels.h"
#include "engines/records.h"

namespace imx {

// The SIMD classes know two depths, and take every other one as 8.
constexpr int SimdBitDepth(int bitDepth) { return bitDepth == 10 ? 10 : 8; }

// Halves round up, so the largest sample may come out as 2^toBits.
constexpr int32_t Rescale(int32_t sample, int fromBits, int toBits) {
  if (toBits >= fromBits) return sample << (toBits - fromBits);
  return (sample + (1 << (fromBits - toBits - 1))) >> (fromBits - toBits);
}

struct SampleLimits {
  static SampleLimits Of(const RasterDescription& format, int depth, bool levelShift) {
    return {depth,
            levelShift ? 1 << (depth - 1) : 0,
            format.lumaMin,
            format.lumaMax,
            format.chromaMin,
            format.chromaMax};
  }

  constexpr int32_t LimitLuma(int32_t v) const {
    return v > lumaMax ? lumaMax : std::max(v, lumaMin);
  }
  constexpr int32_t LimitChroma(int32_t v) const {
    return v > chromaMax ? chromaMax : std::max(v, chromaMin);
  }

  // Block samples from samples of kBits bits.
  template <int kBits>
  constexpr PixelPair Apply(PixelPair pair) const {
    return pair.Map([this](int32_t v) { return LimitLuma(Rescale(v, kBits, bitDepth)) - level; },
                    [this](int32_t v) { return LimitChroma(Rescale(v, kBits, bitDepth)) - level; });
  }

  // The same between depths of 8 and 10. The resulting lanes are signed.
  template <int kBits>
  IMX_INLINE PixelLanes Apply(const PixelLanes& pixels) const {
    return Limit(pixels.Map([this](U16x8 v) {
      if constexpr (kBits == 8) return v << (bitDepth - 8);
      return (v + static_cast<uint16_t>(10 - bitDepth)) >> (10 - bitDepth);
    }));
  }

  // The same from signed samples that have the blocks' depth already.
  IMX_INLINE PixelLanes Limit(const PixelLanes& pixels) const {
    const auto limit = [this](U16x8 v, int32_t low, int32_t high) {
      return As<uint16_t>(Clamp(As<int16_t>(v), low, high)) - static_cast<uint16_t>(level);
    };
    return pixels.Map([&](U16x8 v) { return limit(v, lumaMin, lumaMax); },
                      [&](U16x8 v) { return limit(v, chromaMin, chromaMax); });
  }

  int bitDepth;
  int32_t level;
  int32_t lumaMin;
  int32_t lumaMax;
  int32_t chromaMin;
  int32_t chromaMax;
};

}  // namespace imx
