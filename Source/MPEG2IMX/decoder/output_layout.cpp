/*
 * Checks the host's description of a raster and turns it into base pointers and line ranges, by
 * which lines are then copied between rasters. Describe must succeed before the other methods are
 * used, as they read the fields that it sets. With a 2-bit plane, each separately stored field has
 * its own share of both planes, so one distance serves for either plane.
 */
#include "Source/MPEG2IMX/decoder/output_layout.h"

#include <algorithm>

#include "tables/engine_results.h"

namespace imx {
namespace {

bool IsServed(DF_Resolution_t resolution, DF_BufferFieldOrder_t order) {
  using enum DF_Resolution_t;
  if (resolution == kFull) return LayoutOf(order) != FieldLayout::kUnknown;
  return (resolution == kHalf || resolution == kQuarter) && HasOneField(order);
}

}  // namespace

int32_t DecodeOutputLayout::Describe(uint8_t* raster, const RasterFormat_t& format,
                                     const RasterStorage& storage) {
  if (!IsServed(format.resolution, format.bufferFieldOrder)) {
    return MPEG2IMXCODEC_ERROR_OPERATION_NOT_SUPPORTED;
  }
  const VideoStandard& standard = *FindVideoStandard(format.signalStandard);
  // This comes before the check, which reads rowBytes and packedRowBytes. A refusal there leaves
  // the pointers and line ranges below as they were.
  SetRaster(format, standard, storage.decodeRowBytes);
  if (storage.decodeRowBytes < 0 || rowBytes < packedRowBytes) {
    return MPEG2IMXCODEC_ERROR_INVALID_ROWBYTES;
  }
  resolution = format.resolution;
  height = standard.codedHeight;
  startOffset = storage.decodeStartOffset;
  rgbComponentOffsets = format.colorComponentOrder == DF_ColorComponentOrder_t::kBgra
                            ? std::array<uint8_t, 8>{0, 1, 2, 3, 4, 5, 6, 7}
                            : std::array<uint8_t, 8>{3, 2, 1, 0, 7, 6, 5, 4};

  outputStart = raster;
  outputBase = raster + mainPlaneOffset;
  secondPlaneBase = componentType == DF_ComponentType_t::k10Bit2_8 ? raster : nullptr;

  lineRange = storage.fieldLineRange;
  partialRange = HasSeparateFields(format.bufferFieldOrder) && lineRange != WholeFields(standard);
  return !partialRange || CanHoldLineRange() ? MPEG2IMXCODEC_SUCCESSFUL
                                             : MPEG2IMXCODEC_ERROR_OPERATION_NOT_SUPPORTED;
}

LineRange DecodeOutputLayout::StoredLines(int storedField) const {
  return lineRange[fieldOrder == FieldLayout::kOddThenEven ? 1 - storedField : storedField];
}

// For a height of 100, rowBytes of 400 and no gap, the fields lie 50 x 400 = 20000 bytes apart, or
// 50 x 500 = 25000 with a 2-bit plane.
size_t DecodeOutputLayout::FieldDistance() const {
  return height / 2 * (rowBytes + (secondPlaneBase != nullptr ? rowBytes / 4 : 0)) + startOffset;
}

bool DecodeOutputLayout::CanHoldLineRange() const {
  // The main plane moves up by the lines that the first stored field lacks. A second field that
  // lacks fewer would reach into its own 2-bit plane.
  if (secondPlaneBase != nullptr && StoredLines(1).first < StoredLines(0).first) return false;
  // An empty or reversed range fails here, as does a line beyond the end of its field.
  return std::ranges::all_of(lineRange, [this](LineRange lines) {
    return 1 <= lines.first && lines.first <= lines.last && lines.last <= height / 2;
  });
}

void CopyLinesInRange(const DecodeOutputLayout& from, const DecodeOutputLayout& to,
                      const DecodeOutputLayout& range) {
  for (int field = 0; field < 2; ++field) {
    const LineRange lines = range.StoredLines(field);
    for (int32_t line = lines.first; line <= lines.last; ++line) {
      const auto mainRow = [&](const DecodeOutputLayout& raster) {
        return raster.outputBase + (field * raster.FieldDistance() +
                                    (line - raster.StoredLines(0).first) * raster.rowBytes);
      };
      const auto twoBitRow = [&](const DecodeOutputLayout& raster) {
        return raster.secondPlaneBase + field * raster.FieldDistance() +
               (line - 1) * (raster.rowBytes / 4);
      };
      std::copy_n(mainRow(from), range.packedRowBytes, mainRow(to));
      if (range.secondPlaneBase != nullptr) {
        std::copy_n(twoBitRow(from), range.packedRowBytes / 4, twoBitRow(to));
      }
    }
  }
}

}  // namespace imx
