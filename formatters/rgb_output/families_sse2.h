// What tells the four RGB rasters apart in SIMD code, eight samples at a time. FromWords takes
// levels on a 16-bit scale, FromBlock the samples of an RGB block.
#pragma once

#include <cstdint>

#include "engines/lanes.h"
#include "formatters/rgb_output/families.h"

namespace imx {

// Bytes are rounded straight from the sums of a conversion, and saturated when they are stored.
struct RgbUCharTargetLanes : RgbUCharTarget {
  IMX_INLINE static U16x8 FromBlock(U16x8 samples, int /*bitDepth*/) { return (samples + 40) >> 6; }
};

struct RgbUShort10_6TargetLanes : RgbUShort10_6Target {
  template <class V>
  IMX_INLINE static V FromWords(V levels) {
    return levels & 0xFFC0;
  }
  IMX_INLINE static U16x8 FromBlock(U16x8 samples, int /*bitDepth*/) {
    return (samples + 8) >> 4 << 6;
  }
};

// For the line packers, whose levels need no more scaling.
struct RgbShortTargetLanes : RgbShortTarget {
  template <class V>
  IMX_INLINE static V FromWords(V levels) {
    return levels;
  }
};

// For macroblocks: 8-bit levels x 256 become x 257.
struct StretchedRgbShortTargetLanes : RgbShortTarget {
  template <class V>
  IMX_INLINE static V FromWords(V levels) {
    return AddSaturated(levels, levels >> 8);
  }
  IMX_INLINE static U16x8 FromBlock(U16x8 samples, int bitDepth) {
    if (bitDepth == 10) samples = As<uint16_t>(Clamp(As<int16_t>(samples), 0, kLargestBlockSample));
    return AddSaturated(samples << 2, samples >> 6);
  }
};

struct RgbUShort2_14TargetLanes : RgbUShort2_14Target {
  template <class V>
  IMX_INLINE static V FromWords(V levels) {
    return kLumaWord(levels);
  }
  IMX_INLINE static U16x8 FromBlock(U16x8 samples, int bitDepth) {
    return FromWords(RgbUShort10_6TargetLanes::FromBlock(samples, bitDepth));
  }
};

}  // namespace imx
