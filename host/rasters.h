// The rasters that the stand-in host asks for, and how much memory they take.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/format_records.h"

namespace imx {

struct PixelFormat {
  std::string_view name;
  DF_ColorComponentOrder_t order;
  DF_ComponentType_t type;
};

// Every type and order that the codec reads and writes.
inline constexpr auto PixelFormatTable = [] {
  using enum DF_ColorComponentOrder_t;
  using enum DF_ComponentType_t;
  return std::to_array<PixelFormat>({
      {"uyvy", kUyvy, kUChar},
      {"yuyv", kYuyv, kUChar},
      {"uyvy-8+2", kUyvy, k10Bit2_8},
      {"yuyv-8+2", kYuyv, k10Bit2_8},
      {"uyvy-10.6", kUyvy, kUShort10_6},
      {"yuyv-10.6", kYuyv, kUShort10_6},
      {"uyvy-2.14", kUyvy, kUShort2_14},
      {"yuyv-2.14", kYuyv, kUShort2_14},
      {"uyvy-float", kUyvy, kFloat},
      {"yuyv-float", kYuyv, kFloat},
      {"v210", kUyvy, kV210},
      {"bgra", kBgra, kUChar},
      {"argb", kArgb, kUChar},
      {"bgra-16", kBgra, kShort},
      {"argb-16", kArgb, kShort},
      {"bgra-10.6", kBgra, kUShort10_6},
      {"argb-10.6", kArgb, kUShort10_6},
      {"bgra-2.14", kBgra, kUShort2_14},
      {"argb-2.14", kArgb, kUShort2_14},
  });
}();

// A full-size, interleaved raster of the active lines, in BT.601 unless it is RGB. Throws
// std::invalid_argument for a name that PixelFormatTable lacks.
RasterFormat_t NamedRaster(std::string_view pixels, DF_SignalStandard_t standard);

struct RasterShape {
  uint32_t width = 0;
  uint32_t lines = 0;     // of all its fields, offset lines included
  uint32_t rowBytes = 0;  // packed
  uint32_t bytes = 0;     // with packed rows and no gap between the fields
};

// For the interlaced field orders.
RasterShape ShapeOf(const RasterFormat_t& raster, const CompInfo_t& compressed);

}  // namespace imx
