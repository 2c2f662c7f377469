// The capability tables spelt out: every combination of a raster and a compressed format.
#pragma once

#include <ostream>
#include <span>
#include <vector>

#include "framework/codec_description.h"

namespace imx::test {

// The rasters of one compressed format that differ only in where their lines lie.
struct RasterGroup {
  CompInfo_t format;
  RasterFormat_t pixels;  // with every coded line, interleaved
  std::vector<RasterFormat_t> rasters;
};

std::vector<RasterGroup> OfferedRasters(std::span<const FormatPair_t> pairs);

// What is offered, and a few line layouts of each pixel format that is served but not offered.
std::vector<RasterGroup> ServedRasters(CodecOperation_t mode);

// Fit for the name of a test.
void PrintTo(const RasterGroup& group, std::ostream* out);

}  // namespace imx::test
