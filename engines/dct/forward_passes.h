// The arithmetic of the three forward transforms, each written once for scalars and vectors. Every
// constant, shift and rounding term shows in the coded bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engines/dct/forward_dct.h"
#include "engines/dct/work_block.h"
#include "engines/scan_order.h"

namespace imx::dct {

// The cosine and sine of k pi / 16, x 2^15.
inline constexpr int16_t kCos1 = 32138;
inline constexpr int16_t kSin1 = 6393;
inline constexpr int16_t kCos2 = 30274;
inline constexpr int16_t kSin2 = 12540;
inline constexpr int16_t kCos3 = 27246;
inline constexpr int16_t kSin3 = 18205;
inline constexpr int16_t kCos4 = 23170;
// 1 and 1/2, each a step short.
inline constexpr int16_t kOne = 32767;
inline constexpr int16_t kHalf = 16383;

// The horizontal frequencies as the Q15 row pass delivers them. The first four are too large by
// the square root of 2, which the column pass takes out.
inline constexpr int ColumnFrequencyTable[kBlockSize] = {0, 1, 4, 7, 2, 3, 5, 6};
inline constexpr int kEnlargedColumns = 4;

// The sums and differences with which a transform begins, in the pairs that are rotated together:
// frequencies 0 and 4 complete, the sources of 2 and 6, and twice the sources of the odd ones.
template <class V>
IMX_INLINE Line<V> Fold(const Line<V>& x) {
  const V s07 = x[0] + x[7], s16 = x[1] + x[6], s25 = x[2] + x[5], s34 = x[3] + x[4];
  const V e0 = s07 + s34, e1 = s16 + s25;
  return {e0 + e1,     e0 - e1,     s07 - s34,   s16 - s25,
          x[0] - x[7], x[3] - x[4], x[1] - x[6], x[2] - x[5]};
}

// The three plane rotations, x 2^15: g2 and g6 for those frequencies, the rest for the odd ones.
template <class V>
struct Rotations {
  V g2, g6, p, q, m, n;
};

template <class V>
IMX_INLINE Rotations<V> Rotate(const Line<V>& folded) {
  const auto& [g0, g4, f0, f1, d07, d34, d16, d25] = folded;
  return {kCos2 * f0 + kSin2 * f1,   kSin2 * f0 - kCos2 * f1,   kSin3 * d07 + kCos3 * d34,
          kCos3 * d07 - kSin3 * d34, kSin1 * d16 + kCos1 * d25, kCos1 * d16 - kSin1 * d25};
}

// Rounds nothing, and serves 10-bit samples too.
template <class V>
IMX_INLINE Line<V> RowPassQ15(const Line<V>& x) {
  const Line<V> folded = Fold(x);
  const auto [g2, g6, p, q, m, n] = Rotate(folded);
  return {folded[0] * 32768,
          (m + q) + (p + n),
          folded[1] * 32768,
          (m + q) - (p + n),
          g2,
          q - m,
          p - n,
          g6};
}

template <class V>
IMX_INLINE Line<V> ColumnPassQ15(const Line<V>& c, int column) {
  Line<V> folded = Fold(c);
  for (V& value : folded) value = RoundShift<13>(value);
  const auto [g2, g6, p, q, m, n] = Rotate(folded);

  const bool enlarged = column < kEnlargedColumns;
  const int32_t evenScale = enlarged ? kHalf : kCos4;
  const int32_t scale = enlarged ? kCos4 : kOne;
  V k = (p + n) >> 1, l = (m + q) >> 1;
  if (!enlarged) {
    k = kCos4 * RoundShift<14>(k);
    l = kCos4 * RoundShift<14>(l);
  }
  Line<V> f = {evenScale * folded[0],      k + l,
               scale * RoundShift<15>(g2), scale * RoundShift<15>(q - m),
               evenScale * folded[1],      enlarged ? scale * RoundShift<15>(p - n) : p - n,
               scale * RoundShift<15>(g6), l - k};
  for (V& value : f) value = RoundShift<19>(value);
  return f;
}

// Halves its sums on the way, which makes room for the two further bits.
template <class V>
IMX_INLINE Line<V> ColumnPass10Bit(const Line<V>& c, int column) {
  const V a07 = RoundShift<1>(c[0] + c[7]), a16 = RoundShift<1>(c[1] + c[6]);
  const V a25 = RoundShift<1>(c[2] + c[5]), a34 = RoundShift<1>(c[3] + c[4]);
  const V e0 = RoundShift<1>(a07 + a34), e1 = RoundShift<1>(a16 + a25);
  const Line<V> folded = {RoundShift<11>(e0 + e1),     RoundShift<11>(e0 - e1),
                          RoundShift<14>(a07 - a34),   RoundShift<14>(a16 - a25),
                          RoundShift<14>(c[0] - c[7]), RoundShift<14>(c[3] - c[4]),
                          RoundShift<14>(c[1] - c[6]), RoundShift<14>(c[2] - c[5])};
  auto [g2, g6, p, q, m, n] = Rotate(folded);
  for (V* value : {&p, &q, &m, &n}) *value = RoundShift<1>(*value);

  const bool enlarged = column < kEnlargedColumns;
  const int32_t evenScale = enlarged ? kHalf : kCos4;
  const auto scaled = [&](V v) { return (enlarged ? kCos4 : kOne) * RoundShift<13>(v) >> 2; };
  V k = (p + n) >> 1, l = (m + q) >> 1;
  if (!enlarged) {
    k = kCos4 * RoundShift<13>(k) >> 1;
    l = kCos4 * RoundShift<13>(l) >> 1;
  }
  Line<V> f = {evenScale * folded[0] >> 2,
               k + l,
               scaled(g2),
               scaled(q - m),
               evenScale * folded[1] >> 2,
               enlarged ? scaled(p - n) : p - n,
               scaled(g6),
               l - k};
  for (V& value : f) value = RoundShift<17>(value);
  return f;
}

// The Q14 passes are Lee's factorisation: the factors are 1 / (2 cos(k pi / 16)) at various scales.
template <class V>
IMX_INLINE Line<V> RowPassQ14(const Line<V>& x) {
  const auto [y0, y4, f0, f1, d07, d34, d16, d25] = Fold(x);
  const V e2 = RoundShift<15>(17734 * 32 * f0), e3 = RoundShift<14>(21407 * 32 * f1);
  const V y6 = RoundShift<15>(kCos4 * (e2 - e3));

  const V o0 = RoundShift<10>(16705 * d07), o1 = RoundShift<10>(19705 * d16);
  const V o2 = RoundShift<10>(29490 * d25), o3 = RoundShift<8>(20995 * d34);
  const V g0 = o0 + o3, g1 = o1 + o2;
  const V h = RoundShift<14>(kCos4 * ((g0 - g1) >> 1));
  const V k0 = RoundShift<15>(17734 * (o0 - o3)), k1 = RoundShift<14>(21407 * (o1 - o2));
  const V y7 = RoundShift<15>(kCos4 * (k0 - k1));
  const V j = k0 + k1 + y7;
  return {32 * y0, g0 + g1 + j, e2 + e3 + y6, j + h, 32 * y4, h + y7, y6, y7};
}

// By horizontal frequency: the last factor of vertical frequencies 0 and 4, and of the others.
inline constexpr int32_t Q14ScaleTable[2][kBlockSize] = {
    {8191, 11585, 11585, 11585, 8191, 11585, 11585, 11585},
    {11585, 16384, 16384, 16384, 11585, 16384, 16384, 16384}};

template <class V>
IMX_INLINE Line<V> ColumnPassQ14(const Line<V>& c, int column) {
  const V a07 = RoundShift<1>(c[0] + c[7]), a16 = RoundShift<1>(c[1] + c[6]);
  const V a25 = RoundShift<1>(c[2] + c[5]), a34 = RoundShift<1>(c[3] + c[4]);
  const V s0 = a07 + a34, s1 = a16 + a25;
  const V e2 = RoundShift<14>(8867 * (a07 - a34)), e3 = RoundShift<14>(21407 * (a16 - a25));
  const V y6 = RoundShift<14>(11585 * (e2 - e3));

  const V o0 = RoundShift<15>(8352 * (c[0] - c[7])), o1 = RoundShift<15>(9852 * (c[1] - c[6]));
  const V o2 = RoundShift<15>(14745 * (c[2] - c[5])), o3 = RoundShift<14>(20995 * (c[3] - c[4]));
  const V g0 = o0 + o3, g1 = o1 + o2;
  const V h = RoundShift<14>(11585 * (g0 - g1));
  const V k0 = RoundShift<14>(8867 * (o0 - o3)), k1 = RoundShift<14>(21407 * (o1 - o2));
  const V y7 = RoundShift<14>(11585 * (k0 - k1));
  const V j = k0 + k1 + y7;

  Line<V> f = {s0 + s1, g0 + g1 + j, e2 + e3 + y6, j + h, s0 - s1, h + y7, y6, y7};
  for (int v = 0; v < kBlockSize; ++v) {  // halves round down at the odd frequencies
    f[v] = RoundShift<20>(Load<V>(&Q14ScaleTable[v % 4 != 0][column]) * f[v] - v % 2);
  }
  return f;
}

// Limiting the samples to their bit depth is what keeps every pass within 32 bits.
template <class V, auto kRowPass, auto kColumnPass>
WorkBlock TwoPasses(const int16_t* samples, int bitDepth) {
  const int32_t limit = 1 << (bitDepth - 1);
  WorkBlock block;
  for (int i = 0; i < kBlockEntries; ++i) {
    block[i] = std::clamp<int32_t>(samples[i], -limit, limit - 1);
  }
  block = Transposed(block);
  TransformColumns<V>(block, [](const Line<V>& row, int) { return kRowPass(row); });
  block = Transposed(block);
  TransformColumns<V>(block, [](const Line<V>& c, int column) { return kColumnPass(c, column); });
  return block;
}

inline WorkBlock SortColumns(const WorkBlock& block) {
  WorkBlock sorted;
  for (int row = 0; row < kBlockEntries; row += kBlockSize) {
    for (int column = 0; column < kBlockSize; ++column) {
      sorted[row + ColumnFrequencyTable[column]] = block[row + column];
    }
  }
  return sorted;
}

// Each of the three gives a block's coefficients in raster order.
template <class V>
WorkBlock ForwardQ15(const int16_t* samples) {
  return SortColumns(TwoPasses<V, RowPassQ15<V>, ColumnPassQ15<V>>(samples, 8));
}

template <class V>
WorkBlock Forward10Bit(const int16_t* samples) {
  return SortColumns(TwoPasses<V, RowPassQ15<V>, ColumnPass10Bit<V>>(samples, 10));
}

template <class V>
WorkBlock ForwardQ14(const int16_t* samples) {
  return TwoPasses<V, RowPassQ14<V>, ColumnPassQ14<V>>(samples, 8);
}

IMX_INLINE size_t BlockCount(const CForwardDCT& engine, uint16_t groups) {
  return engine.blocksPerCall > 0 ? size_t{groups} * engine.blocksPerCall : 0;
}

inline constexpr CoefficientOrder RasterOrderTable = [] {
  CoefficientOrder table{};
  for (int index = 0; index < kBlockEntries; ++index) table[index] = index;
  return table;
}();

// `positions` tells by raster index where each coefficient goes.
inline void TransformBlocks(WorkBlock (*transform)(const int16_t*), const int16_t* input,
                            int16_t* output, size_t blocks, const CoefficientOrder& positions) {
  for (; blocks > 0; --blocks, input += kBlockEntries, output += kBlockEntries) {
    const WorkBlock coefficients = transform(input);
    for (int i = 0; i < kBlockEntries; ++i) output[positions[i]] = coefficients[i];
  }
}

}  // namespace imx::dct
