// The two portions in which kernels take 4:2:2 pixels: a pair for portable code, and sixteen, the
// width of a macroblock, for SIMD code. Each kernel says what scale its samples have.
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

}  // namespace imx
