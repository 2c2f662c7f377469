// YCbCr to RGB one pixel at a time, and the ways in which a pixel lies in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engines/lanes.h"
#include "engines/pixels.h"
#include "formatters/rgb_output/colour_matrices.h"
#include "platform/raster_enums.h"

namespace imx {

// What chroma around zero adds to red and blue, and takes from green.
constexpr RgbPixel ChromaTerms(int32_t cb, int32_t cr, const YCbCrToRgbMatrix& matrix) {
  return {matrix.crToRed * cr, matrix.cbToGreen * cb + matrix.crToGreen * cr, matrix.cbToBlue * cb};
}

// `luma` has the scale of the terms; kBits fraction bits are cut off the sums.
template <int kBits>
constexpr RgbPixel AddTerms(int32_t luma, const RgbPixel& terms) {
  return {(luma + terms.red) >> kBits, (luma - terms.green) >> kBits, (luma + terms.blue) >> kBits};
}

// Rounded, unlimited levels on the scale of the samples, from a Q14 matrix and chroma around zero.
constexpr RgbPixel YCbCrToRgb(int32_t y, int32_t cb, int32_t cr, const YCbCrToRgbMatrix& matrix) {
  constexpr int32_t kOne = 1 << kRgbMatrixBits;
  return AddTerms<kRgbMatrixBits>(y * kOne + kOne / 2, ChromaTerms(cb, cr, matrix));
}

constexpr int32_t RoundedMean(int32_t a, int32_t b) { return (a + b + 1) >> 1; }

// Counted in samples from the start of a pixel. Three-sample pixels have no alpha.
struct RgbPositions {
  uint8_t samples;
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t alpha = 0;

  bool operator==(const RgbPositions&) const = default;
};

inline constexpr RgbPositions kArgbPositions{4, 1, 2, 3, 0};
inline constexpr RgbPositions kBgraPositions{4, 2, 1, 0, 3};
inline constexpr RgbPositions kRgbPositions{3, 0, 1, 2};
inline constexpr RgbPositions kBgrPositions{3, 2, 1, 0};

// For the conversions from YCbCr, which write pixels with alpha alone.
constexpr std::optional<RgbPositions> AlphaPositions(DF_ColorComponentOrder_t order) {
  if (order == DF_ColorComponentOrder_t::kArgb) return kArgbPositions;
  if (order == DF_ColorComponentOrder_t::kBgra) return kBgraPositions;
  return std::nullopt;
}

// Stores pixel x of a row.
template <class Sample>
void StorePixel(uint8_t* row, size_t x, const RgbPositions& positions, const RgbPixel& samples,
                Sample alpha) {
  const auto store = [&](size_t position, Sample sample) {
    Store(row + (x * positions.samples + position) * sizeof(Sample), sample);
  };
  if (positions.samples == 4) store(positions.alpha, alpha);
  store(positions.red, samples.red);
  store(positions.green, samples.green);
  store(positions.blue, samples.blue);
}

}  // namespace imx
