// Where each macroblock lies in the raster that is being encoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "Source/MPEG2IMX/frame_format.h"
#include "Source/MPEG2IMX/raster_addressing.h"
#include "engines/records.h"

namespace imx {

// A full-size raster that holds both fields.
struct SourceRasterSetup : RasterAddressing {
  struct Place {
    const uint8_t* source;
    MacroblockParams_t params;
  };
  // What an input formatter needs to read the macroblock; both count from 0.
  Place Locate(int row, int column) const;

  const uint8_t* plane1Base = nullptr;  // the main plane
  const uint8_t* plane2Base = nullptr;  // the start of the raster: for 8+2 bits, the 2-bit plane
  size_t field2Offset = 0;
  DF_ColorComponentOrder_t componentOrder{};
};

// Row bytes 0 stands for packed rows.
SourceRasterSetup SetupSourceRaster(const void* source, const RasterFormat_t& format,
                                    const VideoStandard& standard, uint32_t rowBytes);
inline constexpr auto& SetupSourceRasterSimd = SetupSourceRaster;

// Reads a macroblock of 8-bit samples without a formatter: four-byte RGB pixels if the compressed
// format's colour space is RGB, otherwise 4:2:2 pairs.
void ConvertRgbMacroblock(const SourceRasterSetup& raster, DF_ColorSpace_t compressedSpace, int row,
                          int column, SourceBlockBuffer& blocks);

// Whether the two fields of 16 x 16 luma samples, each in the low byte of its word, differ enough
// for field DCT to pay. The encoder itself always uses frame DCT.
bool PreferFieldDct(std::span<const int16_t, kMacroblockSize * kMacroblockSize> luma);

}  // namespace imx
