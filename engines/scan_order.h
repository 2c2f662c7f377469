// The orders in which a block's 64 coefficients are kept. A raster index is 8v + u, with v the
// vertical and u the horizontal frequency.
#pragma once

#include <array>
#include <cstdint>

#include "engines/blocks.h"

namespace imx {

using CoefficientOrder = std::array<uint8_t, kBlockEntries>;

// Scan position to raster index (ISO/IEC 13818-2 Figure 7-2): back and forth along the diagonals.
inline constexpr CoefficientOrder ZigZagScanTable = [] {
  CoefficientOrder table{};
  int position = 0;
  for (int diagonal = 0; diagonal < 2 * kBlockSize - 1; ++diagonal) {
    for (int step = 0; step <= diagonal; ++step) {
      const int v = diagonal % 2 ? step : diagonal - step;
      const int u = diagonal - v;
      if (v < kBlockSize && u < kBlockSize) table[position++] = v * kBlockSize + u;
    }
  }
  return table;
}();

// Raster index to scan position.
inline constexpr CoefficientOrder InverseZigZagTable = [] {
  CoefficientOrder table{};
  for (int position = 0; position < kBlockEntries; ++position) {
    table[ZigZagScanTable[position]] = position;
  }
  return table;
}();

// Raster index to the entry at which the inverse DCT expects the coefficient, and back.
inline constexpr CoefficientOrder BitReverse6Table = [] {
  CoefficientOrder table{};
  for (int index = 0; index < kBlockEntries; ++index) {
    for (int bit = 0; bit < 6; ++bit) table[index] |= (index >> bit & 1) << (5 - bit);
  }
  return table;
}();

}  // namespace imx
