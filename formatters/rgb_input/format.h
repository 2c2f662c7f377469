// The four RGB rasters as the readers see them. Each says how a component becomes a level:
//
//   Level(component, depth)   portable: of `depth` bits, where the largest may round up to 2^depth
//   Words(components)         SIMD, for the colour matrix: of 16 bits; a byte is simply x 256
//   TenBits(components)       SIMD, for RGB blocks: 0 to 1023
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engines/input_formatter.h"
#include "engines/pixels.h"
#include "formatters/common/component_offsets.h"
#include "formatters/common/macroblock_reader.h"
#include "formatters/common/sample_limits.h"

namespace imx {

struct RgbUCharSource {
  using Component = uint8_t;

  static constexpr int32_t Level(Component v, int depth) { return Rescale(v, 8, depth); }
  IMX_INLINE static U16x8 TenBits(U16x8 v) { return v << 2; }
};

// The 10-bit level in the top of a word; the six bits below it count as its fraction.
struct RgbUShort10_6Source {
  using Component = uint16_t;

  static constexpr int32_t Level(Component v, int depth) { return Rescale(v, 16, depth); }
  IMX_INLINE static U16x8 Words(U16x8 v) { return v; }
  IMX_INLINE static U16x8 TenBits(U16x8 v) { return AddSaturated(v, Broadcast<U16x8>(32)) >> 6; }
};

// 65535 is full scale. Only the SIMD forms allow for that, so that 257 x m is the 8-bit level m.
struct RgbShortSource : RgbUShort10_6Source {
  IMX_INLINE static U16x8 Words(U16x8 v) { return (v - (v >> 8) + 32) & 0xFFC0; }
  IMX_INLINE static U16x8 TenBits(U16x8 v) {
    return MulHigh(v, Broadcast<U16x8>(1020)) + (v * 1020 >> 15);
  }
};

// Signed words; 0 to 16384 is stretched over the range of an unsigned one.
struct RgbUShort2_14Source {
  using Component = int16_t;

  static constexpr int32_t Level(Component v, int depth) {
    return Rescale((std::clamp<int32_t>(v, 0, 16384) * 65535 + 8192) >> 14, 16, depth);
  }
  // The same product is 4 x v, less one in the upper half of the range.
  IMX_INLINE static U16x8 Words(U16x8 v) {
    const I16x8 limited = Clamp(As<int16_t>(v), 0, 16384);
    return (As<uint16_t>(limited) << 2) + As<uint16_t>(limited > 8192);
  }
  IMX_INLINE static U16x8 TenBits(U16x8 v) { return Words(v) >> 6; }
};

// A pixel's components as they lie in the raster, each passed through `convert`.
template <class Component, class Convert>
RgbPixel LoadRgbPixel(const uint8_t* pixel, const ComponentOffsets& offsets, Convert convert) {
  return RgbPixel{offsets.red, offsets.green, offsets.blue}.Map(
      [&](int32_t offset) { return convert(Load<Component>(pixel + offset * sizeof(Component))); });
}

// Finds pixels in a raster that holds both fields.
class RgbSourceRows {
 public:
  RgbSourceRows(const CDCTInputFormatter& formatter, const ReadCall& call, size_t bytesPerPixel)
      : origin(static_cast<const uint8_t*>(call.source)),
        pixelBytes(bytesPerPixel),
        walk(formatter.WalkFields(formatter.InputPitch(formatter.codedWidth * pixelBytes),
                                  ReadsFrame(formatter, call))) {}

  IMX_INLINE const uint8_t* operator[](const RowPlace& place) const {
    return origin + walk.Offset(place.line) + place.x * pixelBytes;
  }

 private:
  const uint8_t* origin;
  size_t pixelBytes;
  FieldWalk walk;
};

}  // namespace imx
