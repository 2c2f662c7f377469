// The fixed-point arithmetic of each inverse engine, as data, and the transform that follows from
// it. Every constant, shift and rounding term shows in the decoded picture.
//
// A block of coefficients is in the order of BitReverse6Table: each row has one horizontal and
// each column one vertical frequency, both in the order 0, 4, 2, 6, 1, 5, 3, 7.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engines/dct/inverse_network.h"

namespace imx::dct {

// Which of a block's columns the horizontal pass computes.
enum class Columns {
  kAll,
  kLowPass,  // four, from the four lowest frequencies: rows 0, 2, 4, 6
  kEven,     // four of the eight
};

// Divides frequencies 0 and 4 by the square root of 2, in both directions.
struct Prescale {
  int32_t factors[kBlockSize][2];  // by row: for the first two columns, and for the other six
  int32_t rounding = 0;
  int after = 0;
};

struct Arithmetic {
  int bitDepth = 8;
  Columns columns = Columns::kAll;
  Prescale prescale;
  Network horizontal;
  bool halveBetweenPasses = false;
  Network vertical;
  int fractionBits = 6;          // of the vertical pass's results
  int32_t rounding[kBlockSize];  // by line: added before those bits are dropped
};

// The factors for positions where both, one or neither of the frequencies is 0 or 4.
consteval Prescale ByClass(int32_t both, int32_t one, int32_t neither, int32_t rounding,
                           int after = 0) {
  Prescale prescale{{}, rounding, after};
  for (int row = 0; row < kBlockSize; ++row) {
    prescale.factors[row][0] = row < 2 ? both : one;
    prescale.factors[row][1] = row < 2 ? one : neither;
  }
  return prescale;
}

// Full size.

consteval Multiplier Rounded(int32_t constant, int fractionBits) {
  return {.factor = constant << (16 - fractionBits), .rounding = kToNearest};
}

inline constexpr Network kRoundedNetwork = {.q = Rounded(23170, 15),
                                            .t0 = Rounded(17734, 15),
                                            .t1 = Rounded(21407, 14),
                                            .p = Rounded(23170, 15),
                                            .r = Rounded(23170, 15),
                                            .g0 = Rounded(17734, 15),
                                            .g1 = Rounded(21407, 14),
                                            .o0 = Rounded(16705, 15),
                                            .o1 = Rounded(19705, 15),
                                            .o2 = Rounded(29490, 15),
                                            .o3 = Rounded(20995, 13)};

inline constexpr Arithmetic kFullPortable = {
    .prescale = ByClass(2 * 16384, 2 * 23168, 2 * 32767, kToNearest),
    .horizontal = kRoundedNetwork,
    .vertical = kRoundedNetwork,
    .rounding = {32, 31, 32, 31, 32, 31, 32, 31}};

// This prescale takes from x its rounded product with 32767, 19200 or 8.
inline constexpr Arithmetic kFullSimd = [] {
  Arithmetic a = kFullPortable;
  a.prescale = ByClass(65536 - 32767, 65536 - 19200, 65536 - 8, kToNearest - 1);
  return a;
}();

inline constexpr Arithmetic kFull10Bit = [] {
  Arithmetic a = {.bitDepth = 10,
                  .prescale = kFullPortable.prescale,
                  .horizontal = kRoundedNetwork,
                  .halveBetweenPasses = true,
                  .vertical = kRoundedNetwork,
                  .fractionBits = 5,
                  .rounding = {15, 16, 15, 15, 16, 15, 15, 15}};
  for (Multiplier* m : {&a.vertical.t0, &a.vertical.g0, &a.vertical.o0, &a.vertical.o1}) {
    m->before = 1;
    m->factor *= 2;
  }
  return a;
}();

// Half and quarter size.

// These networks truncate. Each product lacks a few bits of its true scale; those made up after
// the truncation are listed here in the order of Network, and the rest are made up before it.
consteval Network Truncating(const int (&after)[11], int32_t rounding = 0) {
  const auto site = [&](int index, int32_t constant, int fractionBits) {
    return Multiplier{constant << (16 - fractionBits - after[index]), rounding, 0, after[index]};
  };
  return {site(0, 23170, 15), site(1, 17734, 15), site(2, 21407, 14), site(3, 23170, 15),
          site(4, 23170, 15), site(5, 17734, 15), site(6, 21407, 14), site(7, 8352, 14),
          site(8, 9852, 14),  site(9, 14745, 14), site(10, 20995, 13)};
}

// clang-format off
//                                                        q t0 t1  p  r g0 g1 o0 o1 o2 o3
inline constexpr int LumaHorizontalShiftTable[]        = {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr int LumaVerticalShiftTable[]          = {1, 1, 1, 0, 1, 1, 1, 2, 2, 2, 2};
inline constexpr int PortableLumaVerticalShiftTable[]  = {1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2};
inline constexpr int ChromaHorizontalShiftTable[]      = {0, 0, 1, 0, 1, 1, 1, 2, 2, 1, 1};
inline constexpr int ChromaVerticalShiftTable[]        = {0, 1, 1, 0, 1, 1, 1, 2, 2, 2, 2};
inline constexpr int Luma10BitShiftTable[]             = {1, 1, 2, 1, 1, 1, 2, 2, 2, 2, 3};
inline constexpr int Chroma10BitHorizontalShiftTable[] = {0, 0, 1, 0, 0, 1, 1, 2, 2, 1, 1};
// clang-format on

// Frequency 2 is to four points what frequency 4 is to eight.
consteval Prescale LowPassPrescale(int after) {
  return {{{4096, 5792}, {}, {4095, 5791}, {}, {5792, 8191}, {}, {5792, 8191}, {}}, 0, after};
}

inline constexpr Arithmetic kReducedLumaSimd = {.columns = Columns::kLowPass,
                                                .prescale = LowPassPrescale(3),
                                                .horizontal = Truncating(LumaHorizontalShiftTable),
                                                .vertical = Truncating(LumaVerticalShiftTable),
                                                .rounding = {32, 32, 32, 32, 32, 32, 32, 32}};

inline constexpr Arithmetic kReducedChromaSimd = {
    .columns = Columns::kEven,
    .prescale = ByClass(16384, 23168, 32764, 0, 1),
    .horizontal = Truncating(ChromaHorizontalShiftTable),
    .vertical = Truncating(ChromaVerticalShiftTable),
    .rounding = {32, 32, 32, 32, 32, 32, 32, 32}};

inline constexpr Arithmetic kReducedLumaPortable = {
    .columns = Columns::kLowPass,
    .prescale = LowPassPrescale(3),
    .horizontal = Truncating(LumaHorizontalShiftTable),
    .vertical = Truncating(PortableLumaVerticalShiftTable),
    .rounding = {32, 31, 32, 31, 32, 31, 32, 31}};

inline constexpr int32_t kQuarterUp = 1 << 14;

inline constexpr Arithmetic kReducedChromaPortable = {
    .columns = Columns::kEven,
    .prescale = ByClass(16384, 23168, 32767, kQuarterUp, 1),
    .horizontal = Truncating(ChromaHorizontalShiftTable, kQuarterUp),
    .vertical = Truncating(ChromaVerticalShiftTable, kQuarterUp),
    .rounding = {32, 32, 32, 32, 32, 32, 32, 32}};

inline constexpr Arithmetic kReducedLuma10Bit = {.bitDepth = 10,
                                                 .columns = Columns::kLowPass,
                                                 .prescale = LowPassPrescale(1),
                                                 .horizontal = Truncating(Luma10BitShiftTable),
                                                 .vertical = Truncating(Luma10BitShiftTable),
                                                 .fractionBits = 3,
                                                 .rounding = {4, 4, 4, 4, 4, 4, 4, 4}};

inline constexpr Arithmetic kReducedChroma10Bit = {
    .bitDepth = 10,
    .columns = Columns::kEven,
    .prescale = ByClass(16384, 23168, 32764, 0),
    .horizontal = Truncating(Chroma10BitHorizontalShiftTable),
    .vertical = Truncating(ChromaVerticalShiftTable),
    .fractionBits = 4,
    .rounding = {8, 8, 8, 8, 8, 8, 8, 8}};

// From prescaled rows to columns; at reduced size only the first four mean anything.
template <const Arithmetic& kArithmetic, class V>
IMX_INLINE Line<V> HorizontalPass(const Line<V>& a) {
  if constexpr (kArithmetic.columns == Columns::kLowPass) {
    const auto z = FourPoints(kArithmetic.horizontal, a[0], a[2], a[4], a[6]);
    return {z[0], z[1], z[2], z[3]};
  }
  Line<V> z = EightPoints(kArithmetic.horizontal, a);
  if constexpr (kArithmetic.columns == Columns::kEven) return {z[0], z[2], z[4], z[6]};
  if constexpr (kArithmetic.halveBetweenPasses) {
    for (V& value : z) value = RoundShift<1>(value);
  }
  return z;
}

// The definition of every engine's transform: coefficients in, lines of unrounded samples out.
// Coefficients stay within 2^19 and each pass gains less than 16, so nothing overflows.
template <const Arithmetic& kArithmetic, class V>
WorkBlock InverseWide(WorkBlock block) {
  const Prescale& prescale = kArithmetic.prescale;
#pragma GCC unroll 64  // makes the factors constants
  for (int i = 0; i < kBlockEntries; ++i) {
    const int32_t factor = prescale.factors[i / kBlockSize][i % kBlockSize >= 2];
    block[i] = Multiply(block[i], {factor, prescale.rounding, 0, prescale.after});
  }
  TransformColumns<V>(block, [](const Line<V>& a, int) { return HorizontalPass<kArithmetic>(a); });
  block = Transposed(block);
  TransformColumns<V>(
      block, [](const Line<V>& a, int) { return EightPoints(kArithmetic.vertical, a); },
      kArithmetic.columns == Columns::kAll ? kBlockSize : kBlockSize / 2);
  return block;
}

// Drops the fraction bits of InverseWide's lines. The samples are still centred on zero.
inline WorkBlock SignedSamples(WorkBlock lines, const Arithmetic& arithmetic) {
  for (int y = 0; y < kBlockSize; ++y) {
    for (int i = y * kBlockSize; i < (y + 1) * kBlockSize; ++i) {
      lines[i] = (lines[i] + arithmetic.rounding[y]) >> arithmetic.fractionBits;
    }
  }
  return lines;
}

// The same with the level shift, limited to the bit depth.
inline WorkBlock Samples(const WorkBlock& lines, const Arithmetic& arithmetic) {
  const int32_t middle = 1 << (arithmetic.bitDepth - 1);
  WorkBlock samples = SignedSamples(lines, arithmetic);
  for (int32_t& sample : samples) sample = std::clamp(sample + middle, 0, 2 * middle - 1);
  return samples;
}

// The fraction bits of a sample in a DecodedBlockBuffer.
IMX_INLINE constexpr int EntryShift(int bitDepth) { return 14 - bitDepth; }

// Signed outputs have no clamp of their own, but must not wrap.
inline uint16_t ToEntry(int32_t value) { return std::clamp<int32_t>(value, INT16_MIN, INT16_MAX); }

}  // namespace imx::dct
