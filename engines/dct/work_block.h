// A block in 32-bit precision, and the walk by which a one-dimensional transform is written once
// for a single column (V is int32_t) and for four columns at a time (V is I32x4).
#pragma once

#include <array>
#include <cstdint>

#include "engines/blocks.h"
#include "engines/lanes.h"

namespace imx::dct {

// The eight inputs or outputs of a one-dimensional transform.
template <class V>
using Line = std::array<V, kBlockSize>;

using WorkBlock = std::array<int32_t, kBlockEntries>;

inline WorkBlock Transposed(const WorkBlock& block) {
  WorkBlock result;
  for (int row = 0; row < kBlockSize; ++row) {
    for (int column = 0; column < kBlockSize; ++column) {
      result[column * kBlockSize + row] = block[row * kBlockSize + column];
    }
  }
  return result;
}

// Replaces each of the first `columns` columns by pass(its values, its index).
template <class V, class Pass>
IMX_INLINE void TransformColumns(WorkBlock& block, Pass pass, int columns = kBlockSize) {
  constexpr int kLanes = sizeof(V) / sizeof(block[0]);  // NOLINT(bugprone-sizeof-expression)
  for (int column = 0; column < columns; column += kLanes) {
    Line<V> line;
    for (int row = 0; row < kBlockSize; ++row) {
      line[row] = Load<V>(&block[row * kBlockSize + column]);
    }
    line = pass(line, column);
    for (int row = 0; row < kBlockSize; ++row) Store(&block[row * kBlockSize + column], line[row]);
  }
}

// Divides by 2^kBits; halves round up.
template <int kBits, class V>
IMX_INLINE V RoundShift(V v) {
  return (v + (1 << (kBits - 1))) >> kBits;
}

}  // namespace imx::dct
