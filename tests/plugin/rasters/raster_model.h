// What a host's raster should hold, in two steps that share no code with the plug-in: the pixels of
// a coded frame, and which of its lines go where.
//
// A "coded raster" has every coded line, interleaved and packed, whatever its size.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/format_records.h"

namespace imx::test {

using Bytes = std::vector<uint8_t>;

// A full-size coded raster that shows a picture given as BT.601 UYVY, for the encoder to read.
Bytes Paint(const RasterFormat_t& pixels, std::span<const uint8_t> uyvy);

// One line of black as the encoder reads it, or as a decoded raster holds it.
Bytes BlackLine(const RasterFormat_t& pixels, CodecOperation_t mode);

// In 8-bit steps.
struct Deviation {
  double largest = 0;
  double mean = 0;
};

// How far a decoded coded raster is from a full-size picture given as BT.601 UYVY.
Deviation Compare(const RasterFormat_t& pixels, std::span<const uint8_t> coded,
                  std::span<const uint8_t> uyvy);

// The frame's line in each row of a raster. A 525-line raster ends below the coded frame.
std::vector<size_t> LinesOf(const RasterFormat_t& raster, const CompInfo_t& format);

// The given lines of a coded raster, stored as `raster` has them; black for those that it lacks.
Bytes Arrange(const RasterFormat_t& raster, std::span<const size_t> lines,
              std::span<const uint8_t> coded, CodecOperation_t mode);

}  // namespace imx::test
