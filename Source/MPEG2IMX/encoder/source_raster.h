// Where each macroblock lies in the raster that is being encoded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "Source/MPEG2IMX/frame_format.h"
#include "engines/records.h"

namespace imx {

// A full-size raster that holds both fields.
struct SourceRasterSetup {
  struct Place {
    const uint8_t* source;
    MacroblockParams_t params;
  };
  // What an input formatter needs to read the macroblock; both count from 0.
  Place Locate(size_t row, size_t column) const;

  RasterFormat_t format;
  const uint8_t* plane1Base;  // the main plane
  const uint8_t* plane2Base;  // the start of the raster: for 8+2 bits, the 2-bit plane
  size_t rowBytes;
  size_t packedRowBytes;  // the least that rowBytes may be
  size_t field2Offset;
  uint32_t rowShift;  // a macroblock row takes 16 raster rows, or 8 of each stored field
};

// Row bytes 0 stands for packed rows.
SourceRasterSetup SetupSourceRaster(const void* source, const RasterFormat_t& format,
                                    const VideoStandard& standard, uint32_t rowBytes);
inline constexpr auto& SetupSourceRasterSimd = SetupSourceRaster;

// Reads a macroblock of 8-bit samples without a formatter: four-byte RGB pixels if the compressed
// format's colour space is RGB, otherwise 4:2:2 pairs.
void ConvertRgbMacroblock(const SourceRasterSetup& raster, DF_ColorSpace_t compressedSpace,
                          size_t row, size_t column, SourceBlockBuffer& blocks);

// Whether the two fields of 16 x 16 luma samples, each in the low byte of its word, differ enough
// for field DCT to pay. The encoder itself always uses frame DCT.
bool PreferFieldDct(std::span<const int16_t, kMacroblockSize * kMacroblockSize> luma);

}  // namespace imx
