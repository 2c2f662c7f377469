/*
 * Codes one frame from start to end: headers, coefficients for the whole raster, a plan, the
 * slices and the stuffing. The coding pass picks a scale for each macroblock, codes it and writes
 * it as a slice of its own, while the records keep scales and sizes. If the block codes outgrow
 * the budget, the writer goes back to the end of the headers and a second pass codes the frame
 * from those records. An error at any stage ends the frame before it is stuffed.
 */
#include "Source/MPEG2IMX/encoder/frame_encoder.h"

#include "Source/MPEG2IMX/encoder/header_writer.h"
#include "Source/MPEG2IMX/encoder/rate_control.h"
#include "Source/MPEG2IMX/encoder/slice_writer.h"
#include "tables/engine_results.h"

namespace imx {
namespace {

// Counted from 1, as slices count them.
int RowOf(size_t index) { return index / kMbColumns + 1; }
int ColumnOf(size_t index) { return index % kMbColumns + 1; }

}  // namespace

int32_t FrameEncoder::Encode(CodePath path, const FrameSource& source, void* output) {
  // Comes first because the next line dereferences the two settings that are checked there.
  if (const int32_t result = ResetWriter(output)) return result;
  WriteFrameHeaders(writer, *settings.videoStandard, *settings.bitRate);
  if (!FormatAndTransformFrame(source)) return MPEG2IMXCODEC_ERROR_OPERATION_NOT_SUPPORTED;
  planner.PlanFrame(path);

  const bool simd = path == CodePath::kSimd;
  if (const int32_t result = simd ? CodeFrameSimd() : CodeFrame()) return result;
  simd ? StuffFrameSimd() : StuffFrame();
  return MPEG2IMXCODEC_SUCCESSFUL;
}

int32_t FrameEncoder::ResetWriter(void* output) {
  if (!settings.videoStandard || !settings.bitRate) return MPEG2IMXCODEC_ERROR_NO_INITIALIZATION;
  writer = BitWriter(output);
  return MPEG2IMXCODEC_SUCCESSFUL;
}

bool FrameEncoder::FormatAndTransformFrame(const FrameSource& source) {
  SourceBlockBuffer blocks;
  for (size_t index = 0; index < store.Size(); ++index) {
    const auto [address, params] = source.raster.Locate(index / kMbColumns, index % kMbColumns);
    int16_t* coefficients = store.Coefficients()[index].data();
    if (source.formatter.ReadMacroblock(address, blocks.data(), 0, 1, &params) != status::kOk ||
        source.dct.Transform(blocks.data(), coefficients, 1, nullptr, nullptr) != status::kOk) {
      return false;
    }
  }
  return true;
}

int32_t FrameEncoder::Code(CodePath path) {
  // Copied after the headers and before the first slice, so that a retry starts where this pass
  // did.
  const BitWriter savedWriterState = writer;
  const auto records = store.Records();
  RateControl control(records, settings.budget.targetBits, planner.fitsAtScaleOne);
  SliceWriter slices(writer, ToInt(records[0].plannedQuantiser));

  for (size_t index = 0; index < records.size(); ++index) {
    MacroblockRecord& record = records[index];
    const CoefficientBlockBuffer& coefficients = store.Coefficients()[index];
    const int scale = record.quantiserScale = control.ChooseQuantiser(record);
    // Both ways leave their result in the coder, as codewords or as levels, and the next
    // macroblock overwrites it. It has to be written within this turn of the loop.
    record.actualBits = path == CodePath::kSimd
                            ? coder.QuantiseAndBuildCodewords(path, coefficients, scale)
                            : coder.RequantiseAndCount(coefficients, scale).totalBits;
    // Accounted before the budget test, so that the macroblock that crosses the budget is not
    // written either.
    control.Account(record);

    // After an overflow the pass goes on without writing: the retry needs every size.
    if (control.ActualBitsSum() > settings.budget.bitBudget) continue;
    if (path == CodePath::kSimd) {
      slices.WriteSliceCodewords(RowOf(index), ColumnOf(index), scale, coder.codewords);
    } else {
      slices.WriteSliceHeader(RowOf(index), scale);
      slices.WriteMacroblockHeader(ColumnOf(index), scale);
      slices.WriteBlockCodes(coder.levels);
    }
  }

  if (control.ActualBitsSum() <= settings.budget.bitBudget) return MPEG2IMXCODEC_SUCCESSFUL;
  writer = savedWriterState;
  return RetryFrameToFit(path, control.ActualBitsSum());
}

// Codes the frame again, with every macroblock that can shrink cut by the same ratio.
int32_t FrameEncoder::RetryFrameToFit(CodePath path, int32_t frameBits) {
  constexpr double kShareOfBudget = 0.95;
  const int32_t allowedBits = ToInt(settings.budget.bitBudget * kShareOfBudget);
  // Easy macroblocks keep their scale, so their bits come off both sides and the others bear the
  // whole cut. With a budget of 1000, 150 easy bits and a frame of 1150, the ratio is (950 - 150)
  // / (1150 - 150) = 0.8, and a macroblock of 100 bits has to come in below 79.
  const double ratio = static_cast<double>(allowedBits - planner.easyBitsTotal) /
                       (frameBits - planner.easyBitsTotal);
  const auto records = store.Records();
  SliceWriter slices(writer, records[0].quantiserScale);

  int32_t total = 0;
  for (size_t index = 0; index < records.size(); ++index) {
    MacroblockRecord& record = records[index];
    const CoefficientBlockBuffer& coefficients = store.Coefficients()[index];
    int32_t& scale = record.quantiserScale;
    // The scale is a reference into the record, so the coarser one found here is also the one that
    // the slice signals.
    total += record.easyMacroblock
                 ? coder.QuantiseAndBuildCodewords(path, coefficients, scale)
                 : coder.RequantiseToFit(path, coefficients, ToInt(record.actualBits * ratio - 1),
                                         scale);
    // Tested before the write, because a macroblock at the coarsest scale can still miss its
    // share.
    if (total > settings.budget.bitBudget) return MPEG2IMXCODEC_ERROR_BUFFER_OVERFLOW;
    slices.WriteSliceCodewords(RowOf(index), ColumnOf(index), scale, coder.codewords);
  }
  return MPEG2IMXCODEC_SUCCESSFUL;
}

void FrameEncoder::StuffFrame() {
  const FrameBudget& budget = settings.budget;
  writer.StuffTo(settings.stuffToBufferSize ? budget.bufferSize : budget.frameSize);
}

}  // namespace imx
