// The encoder's forward transform in 16-bit lanes. It gives the coefficients of ForwardQ15.
//
// The row pass rounds nothing, so the column pass's Fold can run before it, on the samples, where
// 16 bits suffice. The row pass then leaves side by side the very pairs that the column pass
// rotates, and half a transposition brings them to the multiplier.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engines/dct/block_lanes.h"
#include "engines/dct/forward_passes.h"

namespace imx::dct {

// By scan position: 8 x the vector + the lane in which ForwardQ15Lanes leaves the coefficient.
inline constexpr CoefficientOrder ScanToLaneTable = [] {
  constexpr int kVerticalPairs[4][2] = {{0, 4}, {2, 6}, {1, 7}, {3, 5}};
  CoefficientOrder table{};
  for (int index = 0; index < kBlockEntries; ++index) {
    const int group = index / 32, pair = index / 8 % 4, lane = index % 8;
    const int v = kVerticalPairs[pair][pair == 0 ? lane % 2 : lane / 4];
    const int u = ColumnFrequencyTable[4 * group + (pair == 0 ? lane / 2 : lane % 4)];
    table[InverseZigZagTable[v * kBlockSize + u]] = index;
  }
  return table;
}();

// The same as byte shuffles, by row of the scan and by vector. An index of -1 gives zero.
struct ScanShuffle {
  alignas(32) int8_t bytes[32];
  bool needed;
};

inline constexpr auto ScanShuffleTable = [] {
  struct {
    ScanShuffle byRow[kBlockSize][kBlockSize];
  } table{};
  for (int row = 0; row < kBlockSize; ++row) {
    for (int vector = 0; vector < kBlockSize; ++vector) {
      ScanShuffle& shuffle = table.byRow[row][vector];
      for (int byte = 0; byte < 32; ++byte) {
        const int source = ScanToLaneTable[row * kBlockSize + byte % 16 / 2];
        shuffle.bytes[byte] = source / 8 == vector ? source % 8 * 2 + byte % 2 : -1;
        shuffle.needed |= source / 8 == vector;
      }
    }
  }
  return table;
}();

template <size_t kBytes>
class ForwardQ15Lanes {
 public:
  // Takes a macroblock through one pass at a time: a whole transform is too long a chain for the
  // processor to overlap with the next. An odd block out fills both halves of its vectors.
  IMX_INLINE static void TransformBlocks(const int16_t* input, int16_t* output, size_t blocks) {
    const auto partner = [blocks](size_t block) { return block + 1 < blocks ? kBlockEntries : 0; };
    for (size_t start = 0; start < blocks; start += kBlocksPerMacroblock) {
      const size_t end =
          blocks - start < kBlocksPerMacroblock ? blocks : start + kBlocksPerMacroblock;
      Line<Words> halfDone[kBlocksPerMacroblock];
      for (size_t block = start; block < end; block += kHalves<Words>) {
        const int16_t* const first = input + block * kBlockEntries;
        halfDone[block - start] = RowPass(first, first + partner(block));
      }
      for (size_t block = start; block < end; block += kHalves<Words>) {
        int16_t* const first = output + block * kBlockEntries;
        StoreInScanOrder(ColumnPass(halfDone[block - start]), first, first + partner(block));
      }
    }
  }

 private:
  using Words = Vector<int16_t, kBytes>;
  using Sums = Vector<int32_t, kBytes>;

  IMX_INLINE static Sums Dot(Words pairs, int16_t first, int16_t second) {
    return MulAddPairs(pairs, BroadcastPair<Words>(first, second));
  }

  IMX_INLINE static Rotations<Sums> RotatePairs(Words f0f1, Words d07d34, Words d16d25) {
    return {Dot(f0f1, kCos2, kSin2),    Dot(f0f1, kSin2, -kCos2),  Dot(d07d34, kSin3, kCos3),
            Dot(d07d34, kCos3, -kSin3), Dot(d16d25, kSin1, kCos1), Dot(d16d25, kCos1, -kSin1)};
  }

  // Frequencies 1, 2, 3, 5, 6 and 7 of four rows, rounded as the column pass wants them.
  IMX_INLINE static std::array<Sums, 6> RowFrequencies(Words f0f1, Words d07d34, Words d16d25) {
    const auto [g2, g6, p, exactQ, m, n] = RotatePairs(f0f1, d07d34, d16d25);
    const Sums q = exactQ + (1 << 12);  // rounds three results at once
    return {((m + q) + (p + n)) >> 13, RoundShift<13>(g2), (q - m) >> 13,
            RoundShift<13>(p - n),     RoundShift<13>(g6), ((m + q) - (p + n)) >> 13};
  }

  IMX_INLINE static Words Scale(Words v, int16_t factor) {
    return MulHigh(v, Broadcast<Words>(factor));
  }

  IMX_INLINE static Words PackRounded(Sums a, Sums b) {
    return PackSigned(RoundShift<15>(a), RoundShift<15>(b));
  }

  // The rest of the column pass for four columns, to three fraction bits. Gives vertical
  // frequencies 0 and 4 in alternate lanes, then 2 and 6, 1 and 7, and 3 and 5 in groups of four.
  template <bool kEnlarged>
  IMX_INLINE static std::array<Words, 4> FinishColumns(Words a, Words b, Words c, Words d) {
    const auto [g0g4, f0f1, d07d34, d16d25] = TransposePairs(a, b, c, d);
    const auto [g2, g6, p, q, m, n] = RotatePairs(f0f1, d07d34, d16d25);
    if constexpr (kEnlarged) {
      const Sums k = (p + n) >> 1, l = (m + q) >> 1;
      return {Scale(g0g4, kHalf), Scale(PackRounded(g2, g6), kCos4),
              PackSigned((k + l) >> 16, (l - k) >> 16), Scale(PackRounded(q - m, p - n), kCos4)};
    } else {
      const Words kThenL = PackRounded(p + n, m + q);
      const Words kl = InterleaveLow(kThenL, InterleaveHighAs<uint64_t>(kThenL, kThenL));
      const Sums f3 = Dot(As<int16_t>(RoundShift<15>(q - m)), kOne, 0);
      return {Scale(g0g4, kCos4), Scale(PackRounded(g2, g6), kOne),
              PackSigned(Dot(kl, kCos4, kCos4) >> 16, Dot(kl, -kCos4, kCos4) >> 16),
              PackSigned(f3 >> 16, (p - n) >> 16)};
    }
  }

  // Gives a vector for each column of ColumnFrequencyTable.
  IMX_INLINE static Line<Words> RowPass(const int16_t* first, const int16_t* second) {
    Line<Words> rows;
    for (int y = 0; y < kBlockSize; ++y) {
      const Words samples = LoadHalves<Words>(first + y * kBlockSize, second + y * kBlockSize);
      rows[y] = Clamp(samples, -128, 127);
    }
    const auto [g0, g4, f0, f1, d07, d34, d16, d25] = Fold(Transpose(Fold(rows)));
    const auto low =
        RowFrequencies(InterleaveLow(f0, f1), InterleaveLow(d07, d34), InterleaveLow(d16, d25));
    const auto high =
        RowFrequencies(InterleaveHigh(f0, f1), InterleaveHigh(d07, d34), InterleaveHigh(d16, d25));
    std::array<Words, 6> packed;
    for (int i = 0; i < 6; ++i) packed[i] = PackSigned(low[i], high[i]);
    const auto [u1, u2, u3, u5, u6, u7] = packed;
    return {g0 * 4, u1, g4 * 4, u7, u2, u3, u5, u6};
  }

  IMX_INLINE static Line<Words> ColumnPass(const Line<Words>& c) {
    const auto left = FinishColumns<true>(c[0], c[1], c[2], c[3]);
    const auto right = FinishColumns<false>(c[4], c[5], c[6], c[7]);
    Line<Words> f = {left[0], left[1], left[2], left[3], right[0], right[1], right[2], right[3]};
    for (Words& value : f) value = (value + 4) >> 3;
    return f;
  }

#ifdef __AVX2__
  // Each row of the scan is gathered with one shuffle from every vector that has a part in it.
  IMX_INLINE static void StoreInScanOrder(const Line<Words>& f, int16_t* first, int16_t* second) {
#pragma GCC unroll 8
    for (int row = 0; row < kBlockSize; ++row) {
      __m256i gathered{};
#pragma GCC unroll 8
      for (int vector = 0; vector < kBlockSize; ++vector) {
        const ScanShuffle& shuffle = ScanShuffleTable.byRow[row][vector];
        if (shuffle.needed) {
          gathered |= _mm256_shuffle_epi8(reinterpret_cast<__m256i>(f[vector]),
                                          Load<__m256i>(shuffle.bytes));
        }
      }
      StoreHalves(first + row * kBlockSize, second + row * kBlockSize, gathered);
    }
  }
#else
  // SSE2 has no general shuffle.
  IMX_INLINE static void StoreInScanOrder(const Line<Words>& f, int16_t* first,
                                          int16_t* /*second*/) {
    const auto* const lanes = reinterpret_cast<const uint8_t*>(&f);
    for (int i = 0; i < kBlockEntries; ++i) {
      first[i] = Load<int16_t>(lanes + sizeof(int16_t) * ScanToLaneTable[i]);
    }
  }
#endif
};

}  // namespace imx::dct
