#include "Source/MPEG2IMX/encoder/quantiser.h"

#include <algorithm>
#include <cstdlib>

#include "tables/engine_results.h"

namespace imx {
namespace {

// Rounds halves away from zero.
int16_t DivideRounded(int value, int divisor) {
  const int magnitude = (std::abs(value) + divisor / 2) / divisor;
  return value < 0 ? -magnitude : magnitude;
}

// intra_dc_precision 3 is 11 bits, a divisor of 1.
constexpr int kMaxIntraDcPrecision = 3;

constexpr int DcDivisor(int intraDcPrecision) { return 8 >> intraDcPrecision; }

// A higher precision has no divisor, and the shift takes no other. ISO/IEC 13818-2 has no scale
// below 1 and no AC weight of 0: either of 0 would divide by 0, and a negative scale would round
// towards the other side. The DC is not weighted.
bool HasEveryDivisor(int intraDcPrecision, const IntraMatrix& matrix, int scale) {
  return intraDcPrecision >= 0 && intraDcPrecision <= kMaxIntraDcPrecision && scale > 0 &&
         std::find(matrix.begin() + 1, matrix.end(), 0) == matrix.end();
}

}  // namespace

void QuantiseBlock(const int16_t* block, int16_t* levels, const IntraMatrix& matrix, int scale) {
  levels[0] = DivideRounded(block[0], DcDivisor(kIntraDcPrecision));
  for (int position = 1; position < kBlockEntries; ++position) {
    levels[position] = DivideRounded(16 * block[position], matrix[position] * scale);
  }
}

CodeSize QuantiseAndCountBlock(const int16_t* block, int16_t* levels, const IntraMatrix& matrix,
                               int scale, int component, DcPredictors* dcPredictors) {
  QuantiseBlock(block, levels, matrix, scale);
  return CountBlockBits(levels, component, dcPredictors);
}

BlockActivity QuantiseBlockWithActivity(const int16_t* block, int16_t* levels,
                                        const IntraMatrix& matrix, int scale) {
  QuantiseBlock(block, levels, matrix, scale);
  int discarded = 0;
  int count = 0;
  int maxLevel = 0;
  for (int position = 1; position < kBlockEntries; ++position) {
    const int magnitude = std::abs(block[position]);
    if (magnitude == 0) continue;
    // A coefficient that reaches one step is expected to lose a quarter of a step.
    const int step = matrix[position] * scale / 16;
    discarded += magnitude >= step ? step / 4 : magnitude;
    if (levels[position] == 0) discarded += magnitude;
    maxLevel = std::max(maxLevel, std::abs(levels[position]));
    ++count;
  }
  const int activity = count == 0 ? 0 : kBlockEntries / count * discarded;
  return {static_cast<float>(activity), maxLevel};
}

int32_t QuantiseMacroblockFloat(const CoefficientBlockBuffer& coefficients, LevelBuffer& levels,
                                int intraDcPrecision, const IntraMatrix& matrix, int scale) {
  if (!HasEveryDivisor(intraDcPrecision, matrix, scale)) {
    return MPEG2IMXCODEC_ERROR_INVALID_PARAMETER_CODE;
  }
  for (int entry = 0; entry < kMacroblockEntries; ++entry) {
    const int position = entry % kBlockEntries;
    const double step = position == 0 ? DcDivisor(intraDcPrecision)
                                      : matrix[position] * static_cast<double>(scale) / 16;
    const double quotient = coefficients[entry] / step;
    levels[entry] = static_cast<int>(quotient < 0 ? quotient - 0.5 : quotient + 0.5);
  }
  return MPEG2IMXCODEC_SUCCESSFUL;
}

void Quantiser::SetMatrix(const IntraMatrix& matrix) {
  lumaMatrix = matrix;
  for (int index = 0; index < kScaleCount; ++index) {
    lumaReciprocals[index] = ReciprocalsOf(kScales[index]);
  }
}

// Both matrices weight the DC by 32, which halves it.
Quantiser::Reciprocals Quantiser::ReciprocalsOf(int scale) const {
  Reciprocals reciprocals;
  reciprocals[0] = 1.0f / static_cast<float>(lumaMatrix[0]);
  for (int position = 1; position < kBlockEntries; ++position) {
    reciprocals[position] = 1.0f / static_cast<float>(lumaMatrix[position] * scale);
  }
  return reciprocals;
}

void Quantiser::QuantiseMacroblock(const CoefficientBlockBuffer& coefficients, LevelBuffer& levels,
                                   int scale) const {
  for (int entry = 0; entry < kMacroblockEntries; entry += kBlockEntries) {
    QuantiseBlock(&coefficients[entry], &levels[entry], lumaMatrix, scale);
  }
}

}  // namespace imx
