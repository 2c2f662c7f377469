/*
 * Converts one row of planar 8-bit YCbCr to 16-bit RGB with opaque alpha, in ARGB or BGRA order.
 * Vectors take the whole runs of 32 pixels, and a scalar loop finishes the row from where they
 * stop.
 */
#include "formatters/rgb_output/stretched_rows_sse2.h"

#include <array>

#include "formatters/rgb_output/families_sse2.h"
#include "formatters/rgb_output/rows_sse2.h"

namespace imx {
namespace {

using Family = RgbShortTargetLanes;

constexpr size_t kPixelBytes = 8;

// 257 x (chroma - 128) does not fit a word, so the terms of 256 x (chroma - 128) are scaled
// instead.
struct StretchingMatrix {
  // Adding a 256th turns a factor of 256 into 257: a term of 2560 becomes 2560 + 10 = 2570.
  TermLanes<> Terms(U32x4 pairs) const {
    const auto [red, green, blue] = matrix.Terms(pairs);
    return {red + (red >> 8), green + (green >> 8), blue + (blue >> 8)};
  }

  MatrixLanes<> matrix;
};

std::array<RgbGroup, 2> YCbCr8ToRgb16x32(const PackerRow& row, uint32_t x,
                                         const StretchingMatrix& matrix) {
  const auto convert = [&](const PixelLanes& bytes) {
    return YCbCrToRgb16x16<Family>(bytes.Map([](U16x8 luma) { return luma * kByteToFullWord; },
                                             [](U16x8 chroma) { return chroma << 8; }),
                                   matrix);
  };
  // Two groups at a time match the runs of 32 that `VectorPixels` counts.
  return {convert(LoadByteGroup(row, x)), convert(LoadByteGroup(row, x + kMacroblockSize))};
}

void StorePixelARGB16(uint8_t* destination, const RgbPixel& words) {
  StorePixel(destination, 0, kArgbOffsets, words, Family::kOpaque);
}

void StorePixelBGRA16(uint8_t* destination, const RgbPixel& words) {
  StorePixel(destination, 0, kBgraOffsets, words, Family::kOpaque);
}

}  // namespace

void PackRowsGeneric(const PackerRow& row) {
  const bool alphaFirst = row.offsets == kArgbOffsets;
  const StretchingMatrix matrix{MatrixLanes(row.matrix)};
  uint32_t x = 0;
  // For a width of 720 this loop ends at 704, and the last 16 pixels are left to the scalar loop.
  while (x < VectorPixels(row)) {
    for (const RgbGroup& group : YCbCr8ToRgb16x32(row, x, matrix)) {
      StoreGroup<Family>(row.destination + x * kPixelBytes, group, alphaFirst);
      x += kMacroblockSize;
    }
  }

  const auto store = alphaFirst ? StorePixelARGB16 : StorePixelBGRA16;
  for (; x < row.width; ++x) {
    // Both pixels of a pair share one chroma sample without mixing in the next: 704 and 705 use
    // sample 352.
    const RgbPixel levels = YCbCrToRgb(row.luma[x], RoundedMeanAt<uint8_t>(row.cb, x / 2) - 128,
                                       RoundedMeanAt<uint8_t>(row.cr, x / 2) - 128, row.matrix);
    store(row.destination + x * kPixelBytes, levels.Map(Family::From8Bits));
  }
}

}  // namespace imx
