// The DCT of ISO/IEC 13818-2 Annex A in double precision, and blocks to try it on.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "engines/scan_order.h"
#include "tests/support/instruction_sets.h"

namespace imx::test {

using Block = std::array<int16_t, kBlockEntries>;
using RealBlock = std::array<double, kBlockEntries>;
using Basis = std::array<std::array<double, kBlockSize>, kBlockSize>;

// By frequency, then position. With four points it has the same gain as with eight.
inline Basis Cosines(int points) {
  Basis basis{};
  for (int k = 0; k < points; ++k) {
    for (int n = 0; n < points; ++n) {
      basis[k][n] = std::cos((2 * n + 1) * k * std::numbers::pi / (2 * points)) /
                    (k == 0 ? std::sqrt(8.0) : 2.0);
    }
  }
  return basis;
}

inline const Basis kEightPoints = Cosines(8);
inline const Basis kFourPoints = Cosines(4);

// Transforms each row and leaves it as a column.
template <class Values>
RealBlock RowsToColumns(const Values& in, const Basis& basis, bool inverse) {
  RealBlock out{};
  for (int i = 0; i < kBlockEntries; ++i) {
    for (int k = 0, n = i / 8; k < kBlockSize; ++k) {
      out[i] += in[i % 8 * 8 + k] * (inverse ? basis[k][n] : basis[n][k]);
    }
  }
  return out;
}

inline RealBlock ReferenceForward(const Block& samples) {
  return RowsToColumns(RowsToColumns(samples, kEightPoints, false), kEightPoints, false);
}

template <class Values>
RealBlock ReferenceInverse(const Values& coefficients, const Basis& horizontal = kEightPoints) {
  return RowsToColumns(RowsToColumns(coefficients, horizontal, true), kEightPoints, true);
}

// Such blocks gather their energy in few coefficients, and so come closest to every overflow.
inline Block TwoLevelBlock(int rowMask, int columnMask, int16_t low, int16_t high) {
  Block block;
  for (int i = 0; i < kBlockEntries; ++i) {
    block[i] = (rowMask >> i / 8 ^ columnMask >> i % 8) & 1 ? high : low;
  }
  return block;
}

// Takes a block in raster order to the given positions.
inline Block Reordered(const Block& raster, const CoefficientOrder& positions) {
  Block block;
  for (int i = 0; i < kBlockEntries; ++i) block[positions[i]] = raster[i];
  return block;
}

}  // namespace imx::test
