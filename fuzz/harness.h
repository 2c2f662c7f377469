// What the fuzzers share. A choice made from exhausted or zero input is the first one on offer,
// so the empty input is an ordinary, valid use.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "Source/MPEG2IMX/core.h"
#include "host/rasters.h"
#include "plugin/capability_tables.h"

namespace imx::fuzz {

// std::vector allocates exactly, so AddressSanitizer sees every access outside one.
using Bytes = std::vector<uint8_t>;

inline void Require(bool condition, const char* property) {
  if (condition) return;
  std::fprintf(stderr, "violated: %s\n", property);
  std::abort();
}

template <class Range>
auto Pick(FuzzedDataProvider& input, const Range& choices) {
  return std::data(choices)[input.ConsumeIntegralInRange<size_t>(0, std::size(choices) - 1)];
}

template <class T, size_t kCount>
T Pick(FuzzedDataProvider& input, const T (&choices)[kCount]) {
  return input.PickValueInArray(choices);
}

inline CodePath PickCodePath(FuzzedDataProvider& input) {
  LimitInstructionSet(Pick(input, {InstructionSet::kAvx2, InstructionSet::kSse2}));
  return Pick(input, {CodePath::kSimd, CodePath::kPortable});
}

// A raster of all coded lines that the codec can serve in the given direction.
inline RasterFormat_t PickRaster(FuzzedDataProvider& input, DF_SignalStandard_t standard,
                                 CodecOperation_t direction) {
  using enum DF_BufferFieldOrder_t;
  RasterFormat_t raster = NamedRaster(Pick(input, PixelFormatTable).name, standard);
  raster.rasterGeometry = DF_RasterGeometryType_t::kCoded;
  raster.bufferFieldOrder = Pick(input, {kInterleaved, kFirstThenSecond, kSecondThenFirst});
  if (direction == CodecOperation_t::kEncode) return raster;

  const bool yCbCr = raster.colorSpace != DF_ColorSpace_t::kRgb;
  if (yCbCr && input.ConsumeBool()) raster.colorSpace = DF_ColorSpace_t::kYCbCr709;
  if (raster.componentType != DF_ComponentType_t::k10Bit2_8 && input.ConsumeBool()) {
    raster.bufferFieldOrder = Pick(input, {kFirstFieldOnly, kSecondFieldOnly});
    if (yCbCr && raster.componentType == DF_ComponentType_t::kUChar) {
      raster.resolution =
          Pick(input, {DF_Resolution_t::kFull, DF_Resolution_t::kHalf, DF_Resolution_t::kQuarter});
    }
  }
  return raster;
}

inline void Configure(MPEG2IMXCore& engine, const RasterFormat_t& raster, const CompInfo_t& format,
                      CodecOperation_t direction) {
  Require(engine.AllocateWorkBuffers() == 0 && engine.Configure(raster, format, direction) == 0,
          "an offered pair of formats is accepted");
}

}  // namespace imx::fuzz
