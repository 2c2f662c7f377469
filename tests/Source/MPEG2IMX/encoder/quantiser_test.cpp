// The two quantisation rules against their formulas, and re-coding a macroblock to fit.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "Source/MPEG2IMX/encoder/macroblock_coder.h"
#include "tables/engine_results.h"
#include "tests/support/random.h"

namespace imx {
namespace {

// The lookup takes any value and rounds down: 27 gives code 16, which is scale 24, and only 28
// moves on to code 17.
TEST(QuantiserScales, OtherValuesFindAScale) {
  for (const auto& [value, code] : {std::pair{0, 0}, {9, 8}, {27, 16}, {28, 17}, {112, 31}}) {
    EXPECT_EQ(QuantiserScaleCodeTable[value], code);
  }
  // 9.0 lies midway between the scales 8 and 10 and goes to the finer one, while 9.1 is already
  // nearer to 10. 108.5 is just past the middle of 104 and 112. Values beyond the table end at
  // 112, and NaN, which compares false with everything, must still give a valid scale, 1.
  for (const auto& [value, scale] : {std::pair{9.0, 8},
                                     {9.1, 10},
                                     {0.5, 1},
                                     {24.0, 24},
                                     {108.5, 112},
                                     {1e300, 112},
                                     {std::nan(""), 1}}) {
    EXPECT_EQ(NearestQuantiserScale(value), scale) << value;
  }
}

TEST(Quantiser, EveryFormFollowsItsRule) {
  test::Random random;
  for (const IntraMatrix& matrix : {IntraMatrix50, IntraMatrix30}) {
    Quantiser quantiser;
    quantiser.SetMatrix(matrix);
    for (const int scale : kScales) {
      CoefficientBlockBuffer coefficients;
      random.Fill(coefficients, -1024, 1023);
      LevelBuffer awayFromZero;
      LevelBuffer toEven;
      for (int entry = 0; entry < kMacroblockEntries; ++entry) {
        const int position = entry % kBlockEntries;
        // A DC weight of 32 makes the step 32 / 16 = 2 whatever the scale, so only the AC steps
        // grow with it.
        const int weight = position == 0 ? 32 : matrix[position] * scale;
        // std::lround takes halves away from zero: a DC of 5 is 80 / 32 = 2.5 and becomes 3.
        awayFromZero[entry] = std::lround(16.0 * coefficients[entry] / weight);
        // std::lrint takes halves to even in the default rounding mode, so the same 2.5 becomes 2.
        // The product with a float reciprocal is part of the rule: an exact division could fall on
        // the other side of a half.
        toEven[entry] = std::lrint(16.0f * coefficients[entry] * (1.0f / weight));
      }

      // Only the first buffer starts as a copy of the coefficients, because the in-place form
      // overwrites its input. The others start as zeros and read the untouched coefficients.
      std::array<LevelBuffer, 5> levels{coefficients};
      quantiser.QuantiseMacroblockInPlace(levels[0], scale);
      quantiser.QuantiseMacroblock(coefficients, levels[1], scale);
      QuantiseMacroblockFloat(coefficients, levels[2], kIntraDcPrecision, matrix, scale);
      quantiser.QuantiseMacroblockSimd(coefficients, levels[3], scale);
      quantiser.QuantiseMacroblockSse2(coefficients, levels[4], scale);
      for (int form = 0; form < 5; ++form) {
        // Forms 0 to 2 round halves away from zero, and the last two, SIMD and SSE2, round them to
        // even. Each group must match its reference exactly, so the two cannot stand in for each
        // other bit for bit.
        EXPECT_TRUE(levels[form] == (form < 3 ? awayFromZero : toEven)) << form << " at " << scale;
      }
    }
  }
}

TEST(Quantiser, TheFloatRuleDividesTheDcByItsPrecision) {
  CoefficientBlockBuffer coefficients;
  test::Random().Fill(coefficients, -2047, 2047);
  // Every 32nd entry is set, so the eight DCs get the even values from -8 to 6. That makes sure of
  // exact halves: at precision 0 the step is 8, and -4 and 4 must become -1 and 1.
  for (int entry = 0; entry < 16; ++entry) coefficients[entry * kBlockEntries / 2] = entry - 8;
  for (const int precision : {0, 1, 2, 3}) {
    LevelBuffer levels;
    ASSERT_EQ(QuantiseMacroblockFloat(coefficients, levels, precision, IntraMatrix30, 6), 0);
    for (int entry = 0; entry < kMacroblockEntries; ++entry) {
      const int position = entry % kBlockEntries;
      // The DC step is 8, 4, 2 or 1 for precisions 0 to 3 and ignores both matrix and scale. An AC
      // step is weight * scale / 16.
      const double step = position == 0 ? 8 >> precision : IntraMatrix30[position] * 6 / 16.0;
      ASSERT_EQ(levels[entry], std::lround(coefficients[entry] / step)) << precision << entry;
    }
  }
}

// ISO/IEC 13818-2 has no divisor beyond precision 3, and a shift no other below 0 or above 31;
// nor a scale below 1, nor an AC weight of 0.
TEST(Quantiser, TheFloatRuleRefusesWhatHasNoDivisor) {
  // Works on a copy, so that each case has exactly one zero weight and the shared matrix stays
  // whole.
  const auto weightless = [](int position) {
    IntraMatrix matrix = IntraMatrix30;
    matrix[position] = 0;
    return matrix;
  };
  const struct {
    int precision;
    IntraMatrix matrix;
    int scale;
  } cases[] = {
      {-1, IntraMatrix30, 6},      {4, IntraMatrix30, 6},    {7, IntraMatrix30, 6},
      {31, IntraMatrix30, 6},      {32, IntraMatrix30, 6},   {INT_MIN, IntraMatrix30, 6},
      {INT_MAX, IntraMatrix30, 6}, {2, IntraMatrix30, 0},    {0, IntraMatrix50, 0},
      {2, weightless(1), 6},       {3, weightless(63), 112}, {2, weightless(30), 1},
      {2, IntraMatrix30, -1},      {0, IntraMatrix50, -112}, {3, IntraMatrix30, INT_MIN},
  };
  CoefficientBlockBuffer coefficients;
  test::Random().Fill(coefficients, -2047, 2047);
  // Entry 94 is position 30 of the second block, the one that weightless(30) leaves without a
  // weight. The refusal must come from the weight itself, whether the quotient would be infinite
  // or NaN.
  coefficients[kBlockEntries + 30] = 0;  // which would be 0 / 0
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    LevelBuffer levels;
    // A fill value shows that a refused call writes nothing, not even the blocks before the bad
    // weight.
    levels.fill(0x5A5A);
    EXPECT_EQ(QuantiseMacroblockFloat(coefficients, levels, c.precision, c.matrix, c.scale),
              MPEG2IMXCODEC_ERROR_INVALID_PARAMETER_CODE);
    EXPECT_TRUE(std::ranges::all_of(levels, [](int16_t level) { return level == 0x5A5A; }));
  }

  // The DC has no weight.
  LevelBuffer levels, weighted;
  // A zero at position 0 is accepted, and the levels equal those of the full matrix, since the DC
  // is divided by its precision alone.
  EXPECT_EQ(QuantiseMacroblockFloat(coefficients, levels, 2, weightless(0), 6), 0);
  EXPECT_EQ(QuantiseMacroblockFloat(coefficients, weighted, 2, IntraMatrix30, 6), 0);
  EXPECT_EQ(levels, weighted);
}

TEST(Quantiser, ActivityWeighsWhatIsDiscarded) {
  // At scale 16 a step equals the weight: 16, 16 and 19 here.
  std::array<int16_t, kBlockEntries> block{500, 3, -10, -100};
  std::array<int16_t, kBlockEntries> levels;
  const auto [activity, maxLevel] =
      QuantiseBlockWithActivity(block.data(), levels.data(), IntraMatrix50, 16);
  // In integers this is 21 * (3 + 3 + 10 + 4) = 420, as 64 / 3 and 19 / 4 both truncate. Summing
  // in floating point would give another result.
  EXPECT_EQ(activity, 64 / 3 * (3 + 3 + 10 + 19 / 4));
  // 100 / 19 gives 5, so the largest level is a magnitude, and the DC of 500 is left out of it.
  EXPECT_EQ(maxLevel, 5);

  // The assignment also zeroes the other 63 entries, leaving a lone DC, which must not count as
  // activity.
  block = {500};
  EXPECT_EQ(QuantiseBlockWithActivity(block.data(), levels.data(), IntraMatrix50, 16).activity, 0);
}

TEST(MacroblockCoder, RequantisesToTheFirstCoarserScaleThatFits) {
  CoefficientBlockBuffer coefficients;
  test::Random().Fill(coefficients, -200, 200);
  MacroblockCoder coder;
  coder.quantiser.SetMatrix(IntraMatrix50);

  for (const CodePath path : {CodePath::kPortable, CodePath::kSimd}) {
    const auto bitsAt = [&](int scale) {
      return coder.Measure(path, coefficients, scale).totalBits;
    };
    // The search starts one scale above the given one, so 8 becomes 10 even with bits to spare.
    // The limit is exclusive: exactly bitsAt(24) bits are not enough for scale 24, and one more
    // is. When nothing fits, the result is 112, the coarsest scale, and its size still exceeds the
    // limit.
    const struct {
      int from;
      int32_t allowedBits;
      int to;
    } cases[] = {
        {8, 100'000, 10}, {2, bitsAt(24) + 1, 24}, {2, bitsAt(24), 28}, {2, 0, 112}, {112, 0, 112}};
    for (const auto& [from, allowedBits, to] : cases) {
      // RequantiseToFit takes the scale by reference, reads the start from it and leaves the
      // chosen scale there, so it needs a variable of its own.
      int32_t scale = from;
      const int32_t bits = coder.RequantiseToFit(path, coefficients, allowedBits, scale);
      EXPECT_EQ(scale, to);
      EXPECT_EQ(bits, bitsAt(to));
    }
  }
}

}  // namespace
}  // namespace imx
