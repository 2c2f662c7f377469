// The intra quantisers: level = 16 x coefficient / (weight x scale), and half the DC coefficient.
//
// The integer rule rounds halves away from zero. The reciprocal rule multiplies in single
// precision and rounds halves to even, so the two can differ by one.
#pragma once

#include <array>
#include <cstdint>

#include "Source/MPEG2IMX/encoder/block_codes.h"
#include "Source/MPEG2IMX/encoder/quantiser_scales.h"

namespace imx {

// The integer rule on one block.
void QuantiseBlock(const int16_t* block, int16_t* levels, const IntraMatrix& matrix, int scale);
CodeSize QuantiseAndCountBlock(const int16_t* block, int16_t* levels, const IntraMatrix& matrix,
                               int scale, int component, DcPredictors* dcPredictors);

struct BlockActivity {
  float activity;    // grows with what the quantiser discards
  int32_t maxLevel;  // the largest AC magnitude
};
BlockActivity QuantiseBlockWithActivity(const int16_t* block, int16_t* levels,
                                        const IntraMatrix& matrix, int scale);

// The integer rule's rounding in double precision, for each intra_dc_precision of ISO/IEC
// 13818-2, 0 to 3. Another, a scale below 1 or an AC weight of 0 gives
// MPEG2IMXCODEC_ERROR_INVALID_PARAMETER_CODE and writes nothing.
int32_t QuantiseMacroblockFloat(const CoefficientBlockBuffer& coefficients, LevelBuffer& levels,
                                int intraDcPrecision, const IntraMatrix& matrix, int scale);

// Quantises with one matrix, for luma and chroma alike. Scales are 1 to 112.
class Quantiser {
 public:
  void SetMatrix(const IntraMatrix& matrix);
  const IntraMatrix& Matrix() const { return lumaMatrix; }

  // The integer rule.
  void QuantiseMacroblock(const CoefficientBlockBuffer& coefficients, LevelBuffer& levels,
                          int scale) const;
  void QuantiseMacroblockInPlace(CoefficientBlockBuffer& coefficients, int scale) const {
    QuantiseMacroblock(coefficients, coefficients, scale);
  }

  // The reciprocal rule. The first looks its reciprocals up, and so takes the largest scale that
  // a slice can signal; the second computes them.
  void QuantiseMacroblockSimd(const CoefficientBlockBuffer& coefficients, LevelBuffer& levels,
                              int scale) const;
  void QuantiseMacroblockSse2(const CoefficientBlockBuffer& coefficients, LevelBuffer& levels,
                              int scale) const;

 private:
  struct alignas(16) Reciprocals : std::array<float, kBlockEntries> {};
  Reciprocals ReciprocalsOf(int scale) const;

  IntraMatrix lumaMatrix{};
  std::array<Reciprocals, kScaleCount> lumaReciprocals{};
};

}  // namespace imx
