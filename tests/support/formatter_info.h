// The starting point for formatter tests.
#pragma once

#include <array>
#include <cstdint>

#include "engines/records.h"

namespace imx::test {

// What the codec engine gives a formatter for an interleaved BT.601 raster, at any size.
inline FormatterInfo_t EngineFormatterInfo(uint16_t width, uint16_t height) {
  FormatterInfo_t info;
  info.sourceFormat = DF_ChromaSubSampling_t::k422;
  info.fieldOrder = DF_BufferFieldOrder_t::kInterleaved;
  info.componentOrder = DF_ColorComponentOrder_t::kUyvy;
  info.resolution = DF_Resolution_t::kFull;
  info.colourSpace = DF_ColorSpace_t::kYCbCr601;
  info.lumaMin = info.chromaMin = 1;
  info.lumaMax = info.chromaMax = 254;
  info.bitDepth = 8;
  info.codedWidth = width;
  info.codedHeight = height;
  info.mbColumns = width / kMacroblockSize;
  info.mbRows = height / kMacroblockSize;
  info.blockOrder = BlockOrderCode::kMpeg2;
  info.rgbMatrix601 = true;
  return info;
}

inline constexpr auto kEveryFieldOrder = [] {
  std::array<DF_BufferFieldOrder_t, 11> orders{};
  for (size_t bit = 0; bit < orders.size(); ++bit) orders[bit] = DF_BufferFieldOrder_t{1 << bit};
  return orders;
}();

}  // namespace imx::test
