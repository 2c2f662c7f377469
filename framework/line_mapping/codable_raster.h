// The rasters that the codec engine would take, but cannot read or write rightly.
#pragma once

#include <cstdint>

#include "platform/format_records.h"
#include "platform/result_codes.h"

namespace imx {

// CM_ERR_NONE, or the code with which to refuse the raster before the engine is configured for it.
constexpr uint32_t CheckCodableRaster(const RasterFormat_t& raster, CodecOperation_t mode) {
  const DF_BufferFieldOrder_t fields = raster.bufferFieldOrder;
  const DF_ColorComponentOrder_t order = raster.colorComponentOrder;
  const bool encoding = mode == CodecOperation_t::kEncode;
  const bool yCbCr = IsYCbCr(raster.colorSpace);

  const bool reduced =
      raster.resolution == DF_Resolution_t::kHalf || raster.resolution == DF_Resolution_t::kQuarter;
  if (reduced && (encoding || !yCbCr || raster.componentType != DF_ComponentType_t::kUChar)) {
    return CM_ERR_UNSUPPORTED_RESOLUTION;
  }

  if (encoding &&
      (LayoutOf(fields) == FieldLayout::kUnknown || IsFrameOrder(fields) || HasOneField(fields))) {
    return CM_ERR_UNSUPPORTED_FIELD_ORDER;
  }

  if (yCbCr && SamplesPerPixel(raster.colorSpace, order) != 2) {
    return CM_ERR_UNSUPPORTED_COMPONENT_ORDER;
  }
  // The SIMD writers of words and floats store the two pair orders alone, and the engine goes on
  // whatever a writer answers.
  const DF_ComponentType_t type = raster.componentType;
  const bool wordsOrFloats = type == DF_ComponentType_t::kUShort10_6 ||
                             type == DF_ComponentType_t::kUShort2_14 ||
                             type == DF_ComponentType_t::kFloat;
  if (!encoding && yCbCr && wordsOrFloats && !IsPixelPairOrder(order)) {
    return CM_ERR_UNSUPPORTED_COMPONENT_ORDER;
  }
  if (raster.colorSpace == DF_ColorSpace_t::kRgb && !IsRgbWithAlphaOrder(order)) {
    return CM_ERR_UNSUPPORTED_COMPONENT_ORDER;
  }

  if (type == DF_ComponentType_t::k10Bit2_8 && HasOneField(fields)) {
    return CM_ERR_UNSUPPORTED_COMPONENT_TYPE;
  }
  return CM_ERR_NONE;
}

}  // namespace imx
