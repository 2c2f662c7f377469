/*
 * Quantises a macroblock at a given scale and either counts its bits or builds its codewords. The
 * levels and codewords stay in the coder for the caller to write, until the next call replaces
 * them.
 */
#include "Source/MPEG2IMX/encoder/macroblock_coder.h"

namespace imx {

CodeSize MacroblockCoder::RequantiseAndCount(const CoefficientBlockBuffer& coefficients,
                                             int scale) {
  CodeSize size;
  // One set for all the blocks, taken in coding order, as each DC level is predicted from the
  // component's previous block.
  DcPredictors dcPredictors;
  for (int block = 0; block < kBlocksPerMacroblock; ++block) {
    const int entry = block * kBlockEntries;
    size.Add(QuantiseAndCountBlock(&coefficients[entry], &levels[entry], quantiser.Matrix(), scale,
                                   ComponentOf(block), &dcPredictors));
  }
  return size;
}

CodeSize MacroblockCoder::RequantiseAndCountSimd(const CoefficientBlockBuffer& coefficients,
                                                 int scale) {
  quantiser.QuantiseMacroblockSimd(coefficients, levels, scale);
  return CountMacroblockBitsSimd(levels);
}

int32_t MacroblockCoder::QuantiseAndBuildCodewords(CodePath path,
                                                   const CoefficientBlockBuffer& coefficients,
                                                   int scale) {
  if (path == CodePath::kSimd) {
    quantiser.QuantiseMacroblockSimd(coefficients, levels, scale);
  } else {
    quantiser.QuantiseMacroblock(coefficients, levels, scale);
  }
  return BuildMacroblockCodewords(levels, codewords);
}

int32_t MacroblockCoder::RequantiseToFit(CodePath path, const CoefficientBlockBuffer& coefficients,
                                         int32_t allowedBits, int32_t& scale) {
  int32_t bits;
  do {
    // Steps to the next coarser scale before the first try, as the caller already knows the size
    // at the present one. At the coarsest scale the body still runs once to build the codewords,
    // and the result may not fit.
    if (scale < kCoarsestScale) scale = QuantiserScaleByteTable[QuantiserScaleCodeTable[scale] + 1];
    bits = QuantiseAndBuildCodewords(path, coefficients, scale);
  } while (bits >= allowedBits && scale < kCoarsestScale);
  return bits;
}

}  // namespace imx
