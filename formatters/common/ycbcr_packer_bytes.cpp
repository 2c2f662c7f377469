// The three kinds of call that pack lines of 8-bit samples.
#include "formatters/common/ycbcr_packer.h"
#include "formatters/common/ycbcr_packing.h"

namespace imx {
namespace {

using enum DF_ChromaSubSampling_t;

// Turns a 4:2:2 row into one that reads its re-matrixed copy in the formatter's line buffers.
void ConvertIntoLineBuffers(CYCbCrOutputFormatter& formatter, RowPixels& row) {
  // One line number serves all three planes, since a 4:2:2 luma line has a chroma line of its own.
  const auto& [luma, cb, cr] = row.planes;
  const ptrdiff_t line = row.lines.luma;
  formatter.optConversion.ConvertLine8(luma.Line<uint8_t>(line), cb.Line<uint8_t>(line),
                                       cr.Line<uint8_t>(line), formatter.lumaLine.Data(),
                                       formatter.cbLine.Data(), formatter.crLine.Data());
  row.planes = {
      {formatter.lumaLine.Data(), 0}, {formatter.cbLine.Data(), 0}, {formatter.crLine.Data(), 0}};
  // The copy is already re-matrixed, and a matrix left in the row would convert its pixels a
  // second time.
  row.matrix.reset();
}

// Works at full size whatever the resolution, because it never calls Reduce and the divisor stays
// 1. The line buffers are demanded even when no row will be re-matrixed.
int32_t PackField422(CYCbCrOutputFormatter& formatter, const PlanarCall& call,
                     const LinePacker& packer, YCbCrPacking& packing) {
  if (!formatter.HasLineBuffers()) return status::kOutOfMemory;
  if (packer.setsRowPitch) formatter.rowPitch = packer.raster.rowBytes(formatter.codedWidth);

  RowPlan plan{.fullSize = {LineLayout::kField422, call.NumberedRows()}};
  // A caller without a record passes the lines themselves, not their planes.
  if (call.params && !(packer.singleLineAsGiven && call.count == 1)) plan.first = call.first;

  if (packing.RefusesWidth() && plan.count != 0) {
    // The fault shows only after the whole groups of the first row.
    plan.count = 1;
    // A width of 39 makes 19 pairs, of which 16 are still stored before the error is returned; a
    // width below 32 leaves no pairs at all.
    packing.pixels.pairs -= packing.pixels.pairs % RowPixels::kGroupPairs;
    packing.Run(plan, packing.SteppedRows());
    return status::kOddCount;
  }
  packing.pixels.widenTail = packer.widenTail;
  // The constructor sets up a matrix for any colourConversion but 0, so a value of 2, say, has to
  // lose it again here.
  if (packer.rematrixesOnOneOnly && formatter.colourConversion != 1) packing.pixels.matrix.reset();
  // A row that keeps its matrix is re-matrixed pair by pair as it is stored, which needs no line
  // buffers.
  return packing.Run(plan, packing.SteppedRows(), [&](RowPixels& row) {
    // For an odd width the line kernel would read one chroma sample more than a line has.
    if (row.matrix && formatter.codedWidth % 2 == 0) ConvertIntoLineBuffers(formatter, row);
  });
}

}  // namespace

int32_t PackConsecutiveBytes(CYCbCrOutputFormatter& formatter, const PlanarCall& call,
                             const LinePacker& packer) {
  const YCbCrPacking packing(formatter, call, packer, sizeof(uint8_t));
  if (packing.refusal) return packing.refusal;
  // Set ahead of the width check, so a call refused for an odd width has still changed rowPitch.
  if (packer.setsRowPitch) formatter.rowPitch = packer.raster.rowBytes(formatter.codedWidth);
  if (packing.RefusesWidth()) return status::kOddCount;
  return packing.Run({.fullSize = {LineLayout::kConsecutive422, call.NumberedRows()}},
                     RowPlacement::Stepped(packing.Pitch()));
}

int32_t PackFieldBytes(CYCbCrOutputFormatter& formatter, const PlanarCall& call,
                       const LinePacker& packer) {
  YCbCrPacking packing(formatter, call, packer, sizeof(uint8_t));
  if (packing.refusal) return packing.refusal;
  // Comes before Reduce, while the divisor is still 1, so the size kept in the formatter is that
  // of a full-width row even if this call then packs a reduced one.
  if (packer.raster.v210 && formatter.outputRowBytes == 0) {
    formatter.outputRowBytes = packing.Pitch();
  }
  if (formatter.sourceFormat == k422) return PackField422(formatter, call, packer, packing);

  if (formatter.sourceFormat != k420) return packer.otherSourceResult;
  // Only 4:2:0 insists on a record, which says how chroma lines belong to luma lines; the 4:2:2
  // branch above does without.
  if (!call.params) return status::kNullPointer;
  if (!packing.Reduce()) return status::kNotSupported;
  if (packing.RefusesWidth()) return status::kOddCount;
  return packing.Run(Byte420Plan(call.count, packing.pixels.divisor, packing.params),
                     packing.SteppedRows());
}

// Unlike PackFieldBytes, it reduces 4:2:2 lines as well as 4:2:0 ones.
int32_t PackSemiPlanarBytes(CYCbCrOutputFormatter& formatter, const SemiPlanarCall& call,
                            const LinePacker& packer) {
  YCbCrPacking packing(formatter, call, packer);
  if (packing.refusal) return packing.refusal;
  const bool is420 = formatter.sourceFormat == k420;
  if (!is420 && formatter.sourceFormat != k422) return packer.otherSourceResult;
  if (is420 && !call.params) return status::kNullPointer;
  if (!packing.Reduce()) return status::kNotSupported;
  if (packing.RefusesWidth()) return status::kOddCount;

  // Changes the packing's own copy of the record, not the caller's, and must come before the plan
  // is made from it.
  if (packer.closedEdges) packing.params.topEdge = packing.params.bottomEdge = 1;
  const uint32_t divisor = packing.pixels.divisor;
  return packing.Run(is420
                         ? SemiPlanar420Plan(call.count, divisor, packing.params)
                         : SemiPlanar422Plan(call.count, divisor, formatter.semiPlanarRowStep == 1),
                     packing.SteppedRows());
}

}  // namespace imx
