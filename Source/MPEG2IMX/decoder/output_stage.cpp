/*
 * Takes a macroblock's coefficients through the inverse DCT and on to the formatter, which writes
 * them to the host's raster. One of the two setups must run first and decides the path:
 * SetupDecodeOutput goes with OutputCoefficients, and SetupDecodeOutputSimd with
 * OutputMacroblockRow, where the DCT also dequantises. Both meet in TransformAndOutput, whose
 * samples pass through the shared outputSlot, so a macroblock has to be written out before the
 * next one is transformed.
 */
#include "Source/MPEG2IMX/decoder/output_stage.h"

#include "engines/lanes.h"
#include "tables/engine_results.h"

namespace imx {
namespace {

using enum BlockKind;
constexpr BlockKinds kEveryBlock = {kLuma, kLuma, kLuma, kLuma, kCb, kCb, kCr, kCr};

int32_t EngineResult(int32_t outcome) {
  return outcome == status::kOk ? MPEG2IMXCODEC_SUCCESSFUL
                                : MPEG2IMXCODEC_ERROR_OPERATION_NOT_SUPPORTED;
}

// 255 x 112 fits a lane. The DC coefficient arrives already scaled, so its weight is 1.
void ScaleMatrix(const IntraMatrices::IdctMatrix& matrix, int16_t scale,
                 IntraMatrices::IdctMatrix& weights) {
  for (int entry = 0; entry < kBlockEntries; entry += kBlockSize) {
    I16x8 row = Load<I16x8>(&matrix[entry]) * scale;
    if (entry == 0) row[0] = 1;
    Store(&weights[entry], row);
  }
}

}  // namespace

// The layout must already be described, because its field order, resolution and row pitch are read
// here once.
OutputStage::OutputStage(const DecodeChain& decodeChain, const DecodeOutputLayout& outputLayout,
                         DecoderWorkArea& workArea)
    : chain(decodeChain),
      layout(outputLayout),
      work(workArea),
      blockKinds{kEveryBlock, kEveryBlock},
      secondFieldBlocks(layout.fieldOrder == FieldLayout::kOddOnly &&
                        layout.resolution == DF_Resolution_t::kFull) {
  chain.outputFormatter.SetRowPitch(layout.rowBytes);
  chain.outputFormatter.SetStartOffset(layout.startOffset);
}

int32_t OutputStage::SetupDecodeOutput() {
  SkipOtherField(kCr);
  return EngineResult(chain.inverseDct.Init(chain.dctParams));
}

int32_t OutputStage::SetupDecodeOutputSimd() {
  if (layout.resolution != DF_Resolution_t::kFull) SkipOtherField(kCb);
  // Changes a copy, so that chain.dctParams keeps its values. The weights need not be set yet:
  // OutputMacroblockRow fills them before each transform.
  DctParams_t params = chain.dctParams;
  params.dequantise = 1;
  params.lumaMatrix = lumaWeights.data();
  params.chromaMatrix = chromaWeights.data();
  params.mismatchControl = 1;
  return EngineResult(chain.inverseDct.Init(params));
}

// Half the blocks of a field-DCT macroblock are of no use to a raster that holds one field.
void OutputStage::SkipOtherField(BlockKind crKind) {
  // Entry 1 serves field DCT. Entry 0 stays whole, since each block of a frame-DCT macroblock
  // mixes lines of both fields.
  if (layout.fieldOrder == FieldLayout::kEvenOnly) {
    blockKinds[1] = {kLuma, kLuma, kSkipped, kSkipped, kCb, crKind, kSkipped, kSkipped};
  } else if (layout.fieldOrder == FieldLayout::kOddOnly) {
    blockKinds[1] = {kSkipped, kSkipped, kLuma, kLuma, kSkipped, kSkipped, kCb, crKind};
  }
}

int32_t OutputStage::OutputCoefficients(const CoefficientBlockBuffer& coefficients, int x, int y,
                                        bool fieldDct) {
  CoefficientBlockBuffer reordered;
  for (int block = 0; block < kMacroblockEntries; block += kBlockEntries) {
    for (int index = 0; index < kBlockEntries; ++index) {
      // ScanToIdctTable ends with the same table, so both paths feed the DCT in one order. It must
      // be a permutation, since reordered starts without values.
      reordered[block + BitReverse6Table[index]] = coefficients[block + index];
    }
  }
  return TransformAndOutput(reordered.data(), x, y, fieldDct);
}

int32_t OutputStage::OutputMacroblockRow(const IntraMatrices& matrices, int y) {
  const auto& chromaMatrix =
      matrices.chromaMatrixLoaded ? matrices.idctChromaMatrix : matrices.idctLumaMatrix;
  for (int column = 0; column < kMbColumns; ++column) {
    const SliceLevels& slice = work.coefficientRow[column];
    // Scaling anew is cheaper than a branch on whether the scale has changed.
    ScaleMatrix(matrices.idctLumaMatrix, slice.quantiserScale, lumaWeights);
    ScaleMatrix(chromaMatrix, slice.quantiserScale, chromaWeights);
    const int32_t result =
        TransformAndOutput(slice.levels.data(), column * kMacroblockSize, y, slice.fieldDct);
    // The first failure ends the row, with the macroblocks to its left already written.
    if (result != MPEG2IMXCODEC_SUCCESSFUL) return result;
  }
  return MPEG2IMXCODEC_SUCCESSFUL;
}

int32_t OutputStage::TransformAndOutput(const int16_t* coefficients, int x, int y, bool fieldDct) {
  const BlockPlacement_t placement{.fieldDct = fieldDct};
  const int32_t outcome =
      chain.inverseDct.Transform(coefficients, work.outputSlot.data(), kBlocksPerMacroblock,
                                 blockKinds[fieldDct].data(), &placement);
  return outcome == status::kOk ? OutputMacroblock(x, y, fieldDct) : EngineResult(outcome);
}

int32_t OutputStage::OutputMacroblock(int x, int y, bool fieldDct) {
  MacroblockParams_t params = layout.PlaceMacroblock(x, y, fieldDct);
  // For the odd field alone, the useful blocks are 2, 3, 6 and 7. Starting two blocks, or 128
  // entries, further on makes them 0, 1, 4 and 5, the places that the even field's blocks have, so
  // the formatter gets one arrangement for both.
  uint16_t* blocks = &work.outputSlot[fieldDct && secondFieldBlocks ? 2 * kBlockEntries : 0];
  return EngineResult(
      chain.outputFormatter.WriteMacroblock(blocks, params.position, 0, 1, &params));
}

}  // namespace imx
