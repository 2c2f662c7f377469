// The portions in which kernels take pixels. Of 4:2:2, portable code takes a pair and SIMD code
// sixteen, the width of a macroblock; of RGB, one and eight. Each kernel says what scale its
// samples have.
#pragma once

#include <cstdint>

#include "engines/lanes.h"

namespace imx {

struct PixelPair {
  int32_t y0;
  int32_t y1;
  int32_t cb;
  int32_t cr;

  template <class LumaFunction, class ChromaFunction>
  constexpr PixelPair Map(LumaFunction luma, ChromaFunction chroma) const {
    return {luma(y0), luma(y1), chroma(cb), chroma(cr)};
  }
  template <class Function>
  constexpr PixelPair Map(Function function) const {
    return Map(function, function);
  }

  bool operator==(const PixelPair&) const = default;
};

struct PixelLanes {
  U16x8 left;   // luma of pixels 0 to 7
  U16x8 right;  // and of 8 to 15
  U16x8 cb;
  U16x8 cr;

  template <class LumaFunction, class ChromaFunction>
  IMX_INLINE PixelLanes Map(LumaFunction luma, ChromaFunction chroma) const {
    return {luma(left), luma(right), chroma(cb), chroma(cr)};
  }
  template <class Function>
  IMX_INLINE PixelLanes Map(Function function) const {
    return Map(function, function);
  }
};

struct RgbPixel {
  int32_t red;
  int32_t green;
  int32_t blue;

  template <class Function>
  constexpr RgbPixel Map(Function function) const {
    return {function(red), function(green), function(blue)};
  }

  bool operator==(const RgbPixel&) const = default;
};

template <class V>
struct RgbLanesOf {
  V red;
  V green;
  V blue;

  template <class Function>
  IMX_INLINE RgbLanesOf Map(Function function) const {
    return {function(red), function(green), function(blue)};
  }
};
using RgbLanes = RgbLanesOf<U16x8>;

}  // namespace imx
