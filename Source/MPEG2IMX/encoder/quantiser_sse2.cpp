// The reciprocal rule.

#include "Source/MPEG2IMX/encoder/quantiser.h"
#include "engines/lanes.h"

namespace imx {
namespace {

I32x4 MultiplyAndRound(I16x8 interleaved, F32x4 factors) {
  return As<int32_t>(
      _mm_cvtps_epi32(__builtin_convertvector(As<int32_t>(interleaved), F32x4) * factors));
}

void MultiplyMacroblock(const int16_t* coefficients, int16_t* levels, const float* reciprocals) {
  // Interleaving with zeros widens a coefficient to 65536 times its value where 16 times is
  // wanted. The factors make up for that by a power of two, which changes no rounding.
  constexpr float kRescale = 16.0f / 65536;
  for (int position = 0; position < kBlockEntries; position += 8) {
    const F32x4 lowFactors = Load<F32x4>(reciprocals + position) * kRescale;
    const F32x4 highFactors = Load<F32x4>(reciprocals + position + 4) * kRescale;
    for (int block = 0; block < kBlocksPerMacroblock; ++block) {
      const int entry = block * kBlockEntries + position;
      const auto values = Load<I16x8>(coefficients + entry);
      Store(levels + entry,
            PackSigned(MultiplyAndRound(InterleaveLow(I16x8{}, values), lowFactors),
                       MultiplyAndRound(InterleaveHigh(I16x8{}, values), highFactors)));
    }
  }
}

}  // namespace

void Quantiser::QuantiseMacroblockSimd(const CoefficientBlockBuffer& coefficients,
                                       LevelBuffer& levels, int scale) const {
  const Reciprocals& reciprocals = lumaReciprocals[QuantiserScaleCodeTable[scale] - 1];
  MultiplyMacroblock(coefficients.data(), levels.data(), reciprocals.data());
}

void Quantiser::QuantiseMacroblockSse2(const CoefficientBlockBuffer& coefficients,
                                       LevelBuffer& levels, int scale) const {
  MultiplyMacroblock(coefficients.data(), levels.data(), ReciprocalsOf(scale).data());
}

}  // namespace imx
