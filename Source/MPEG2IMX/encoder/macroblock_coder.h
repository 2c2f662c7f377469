// Takes one macroblock at a time from coefficients to a bit count or to codewords.
#pragma once

#include <cstdint>

#include "Source/MPEG2IMX/code_path.h"
#include "Source/MPEG2IMX/encoder/quantiser.h"

namespace imx {

class MacroblockCoder {
 public:
  // Each leaves the macroblock's levels in `levels`.
  CodeSize RequantiseAndCount(const CoefficientBlockBuffer& coefficients, int scale);
  CodeSize RequantiseAndCountSimd(const CoefficientBlockBuffer& coefficients, int scale);
  CodeSize Measure(CodePath path, const CoefficientBlockBuffer& coefficients, int scale) {
    return path == CodePath::kSimd ? RequantiseAndCountSimd(coefficients, scale)
                                   : RequantiseAndCount(coefficients, scale);
  }

  // Each fills `codewords` as well, and returns their bits.
  int32_t QuantiseAndBuildCodewords(CodePath path, const CoefficientBlockBuffer& coefficients,
                                    int scale);
  // Raises the scale by one step at least, until the codes take less than allowedBits or there is
  // no coarser scale.
  int32_t RequantiseToFit(CodePath path, const CoefficientBlockBuffer& coefficients,
                          int32_t allowedBits, int32_t& scale);

  Quantiser quantiser;
  LevelBuffer levels{};
  CodewordList codewords{};
};

}  // namespace imx
