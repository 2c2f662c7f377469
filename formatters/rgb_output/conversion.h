// YCbCr to RGB one pixel at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engines/lanes.h"
#include "engines/pixels.h"
#include "formatters/common/component_offsets.h"
#include "formatters/rgb_output/colour_matrices.h"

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

// Stores pixel x of a row.
template <class Sample>
void StorePixel(uint8_t* row, size_t x, const ComponentOffsets& offsets, const RgbPixel& samples,
                Sample alpha) {
  const auto store = [&](size_t offset, Sample sample) {
    Store(row + (x * offsets.Components() + offset) * sizeof(Sample), sample);
  };
  if (offsets.HasAlpha()) store(offsets.alpha, alpha);
  store(offsets.red, samples.red);
  store(offsets.green, samples.green);
  store(offsets.blue, samples.blue);
}

}  // namespace imx
