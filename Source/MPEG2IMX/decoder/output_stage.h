// Takes decoded macroblocks through the inverse DCT and the output formatter into the raster.
#pragma once

#include <cstdint>

#include "Source/MPEG2IMX/decoder/header_parser.h"
#include "Source/MPEG2IMX/decoder/output_layout.h"
#include "Source/MPEG2IMX/decoder/work_area.h"
#include "engines/dct/inverse_dct.h"
#include "engines/output_formatter.h"

namespace imx {

// What a configuration for decoding has made. The two engines are of the form that simdPath says.
struct DecodeChain {
  bool simdPath;
  const RasterFormat_t& rasterFormat;
  const DctParams_t& dctParams;
  CInverseDCT& inverseDct;
  CDCTOutputFormatter& outputFormatter;
};

// Serves one frame, after one of the two set-ups. Positions are in pixels and coded lines, and
// results are engine results.
class OutputStage {
 public:
  OutputStage(const DecodeChain& decodeChain, const DecodeOutputLayout& outputLayout,
              DecoderWorkArea& workArea);

  // The portable path: one macroblock of dequantised coefficients in raster order.
  int32_t SetupDecodeOutput();
  int32_t OutputCoefficients(const CoefficientBlockBuffer& coefficients, int x, int y,
                             bool fieldDct);

  // The SIMD path: the work area's row of levels, which the inverse DCT dequantises.
  int32_t SetupDecodeOutputSimd();
  int32_t OutputMacroblockRow(const IntraMatrices& matrices, int y);

  // Writes the samples in the work area's output slot.
  int32_t OutputMacroblock(int x, int y, bool fieldDct);

 private:
  void SkipOtherField(BlockKind crKind);
  int32_t TransformAndOutput(const int16_t* coefficients, int x, int y, bool fieldDct);

  const DecodeChain& chain;
  const DecodeOutputLayout& layout;
  DecoderWorkArea& work;

  std::array<BlockKinds, 2> blockKinds;  // for frame DCT and for field DCT
  bool secondFieldBlocks;  // the formatter takes a field-DCT macroblock from its lower blocks on

  // Matrix x quantiser scale. The inverse DCT reads them where they are.
  alignas(32) IntraMatrices::IdctMatrix lumaWeights{};
  alignas(32) IntraMatrices::IdctMatrix chromaWeights{};
};

}  // namespace imx
