// PackLines and PackSemiPlanarLines into any YCbCr raster format. There are four kinds of call, and
// a class describes its own way with one of them by a constant LinePacker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "formatters/common/packer_call.h"
#include "formatters/common/row_pixels.h"
#include "formatters/common/ycbcr_output_formatter.h"
#include "formatters/common/ycbcr_raster.h"

namespace imx {

using RowStore = void (*)(const Formatter& formatter, const TargetRow& row,
                          const RowPixels& pixels);

template <class Format>
void StorePairs(const Formatter& /*formatter*/, const TargetRow& row, const RowPixels& pixels) {
  for (size_t pair = 0; pair < pixels.pairs; ++pair) {
    StoreCodes16<Format>(row, 2 * pair, pixels[pair]);
  }
}

// What a packer needs of a raster format.
struct PackedRaster {
  RowStore store;
  size_t (*rowBytes)(size_t width);
  bool twoBitPlane;  // the planes are those of the record, not the destination
  bool v210;
};

template <class Format>
constexpr PackedRaster PackedRasterOf(RowStore store = StorePairs<Format>) {
  return {store, PackedRowBytes<Format>, Format::kTwoBitPlane, Format::kV210};
}

// What a packer makes of a formatter whose resolution is not full.
enum class Reduction : uint8_t { kIgnored, kRefused, kServed };

struct LinePacker {
  PackedRaster raster;
  SampleRules samples{};
  Reduction reduction = Reduction::kIgnored;
  bool takesOddWidth = false;                         // and leaves its last pixel out
  int32_t otherSourceResult = status::kNotSupported;  // for lines neither 4:2:2 nor 4:2:0
  bool setsRowPitch = false;

  // PackFieldBytes, 4:2:2.
  bool singleLineAsGiven = false;    // `first` does not move the source of a call for one line
  Widen widenTail = nullptr;         // see RowPixels
  bool rematrixesOnOneOnly = false;  // only a colourConversion of 1 starts the line kernel

  // PackSemiPlanarBytes: every call is taken to reach both edges of the picture.
  bool closedEdges = false;

  // PackWords.
  bool simd = false;
  bool checksFieldOrderOf420 = true;
  bool clampsLines = false;  // to legal words, in the caller's planes
};

// 8-bit 4:2:2 lines that follow one another, whatever sourceFormat and the resolution say.
int32_t PackConsecutiveBytes(CYCbCrOutputFormatter& formatter, const PlanarCall& call,
                             const LinePacker& packer);

// The 8-bit 4:2:2 or 4:2:0 lines of one field, out of planes that hold both. 4:2:2 lines are packed
// at full size, from line `first` of the field on.
int32_t PackFieldBytes(CYCbCrOutputFormatter& formatter, const PlanarCall& call,
                       const LinePacker& packer);

// The same from semi-planar lines, of which the first is always at the pointers.
int32_t PackSemiPlanarBytes(CYCbCrOutputFormatter& formatter, const SemiPlanarCall& call,
                            const LinePacker& packer);

// 10-bit lines: consecutive 4:2:2 lines, which are re-matrixed in place and go to the picture lines
// from `first` on, or one field of interlaced 4:2:0 planes.
int32_t PackWords(CYCbCrOutputFormatter& formatter, const PlanarCall& call,
                  const LinePacker& packer);

}  // namespace imx
