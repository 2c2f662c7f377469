#include "host/rasters.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace imx {
namespace {

uint32_t LinesPerField(const RasterFormat_t& raster, const CompInfo_t& compressed) {
  const bool quarter = raster.resolution == DF_Resolution_t::kQuarter;
  if (raster.rasterGeometry == DF_RasterGeometryType_t::kCoded) {
    return compressed.rasterHeight / (quarter ? 2 : 1);
  }

  // A half-size picture is as tall as a field. A quarter-size one is a multiple of four lines tall.
  const uint32_t active = quarter ? compressed.activeHeight / 8 * 4 : compressed.activeHeight;
  if (raster.rasterGeometry != DF_RasterGeometryType_t::kWithOffsetLines) return active;
  const uint32_t offsetLines = raster.signalStandard == DF_SignalStandard_t::k525 ? 5 : 8;
  return active + offsetLines;
}

}  // namespace

RasterFormat_t NamedRaster(std::string_view pixels, DF_SignalStandard_t standard) {
  const auto format = std::ranges::find(PixelFormatTable, pixels, &PixelFormat::name);
  if (format == PixelFormatTable.end()) {
    throw std::invalid_argument("no pixel format is called " + std::string(pixels));
  }
  const bool rgb = IsRgbWithAlphaOrder(format->order);
  return {
      .colorSpace = rgb ? DF_ColorSpace_t::kRgb : DF_ColorSpace_t::kYCbCr601,
      .colorComponentOrder = format->order,
      .chromaSubSampling = rgb ? DF_ChromaSubSampling_t::k4444 : DF_ChromaSubSampling_t::k422,
      .resolution = DF_Resolution_t::kFull,
      .signalStandard = standard,
      .componentType = format->type,
      .componentRange = DF_ComponentRangeType_t::kStudio,
      .bufferFieldOrder = DF_BufferFieldOrder_t::kInterleaved,
      .lineOrientation = DF_BufferLineOrientation_t::kTopDown,
      .rasterGeometry = DF_RasterGeometryType_t::kActive,
      .alphaFlag = rgb ? _qobBool::kTrue : _qobBool::kFalse,
      .rasterUlong = 16,
      .flagB = rgb ? _qobBool::kTrue : _qobBool::kUnspecified,
  };
}

RasterShape ShapeOf(const RasterFormat_t& raster, const CompInfo_t& compressed) {
  RasterShape shape;
  shape.width = compressed.rasterWidth / std::max(static_cast<int32_t>(raster.resolution), 1);
  shape.lines = LinesPerField(raster, compressed) * (HasOneField(raster.bufferFieldOrder) ? 1 : 2);
  shape.rowBytes = PackedRowBytes(raster.colorSpace, raster.colorComponentOrder,
                                  raster.componentType, shape.width);
  shape.bytes = shape.rowBytes * shape.lines;
  if (raster.componentType == DF_ComponentType_t::k10Bit2_8) shape.bytes += shape.bytes / 4;
  return shape;
}

}  // namespace imx
