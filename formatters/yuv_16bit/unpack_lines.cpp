/*
 * Unpacks a range of raster lines into planes, for the portable and the SIMD readers of both
 * formats. Each method bundles its arguments and calls ReadLines with a reader type: PairReader
 * takes two pixels at a time, LaneReader works in SIMD lanes. The format is the reader's template
 * argument, so both formats share the line handling.
 */
#include "formatters/common/line_reader.h"
#include "formatters/common/ycbcr_reader.h"
#include "formatters/yuv_16bit/format.h"
#include "formatters/yuv_16bit/formatters.h"

namespace imx {

int32_t CBaseDCTInputFormatter_YUV_USHORT_10_6::UnpackLines(const void* source, void* planes,
                                                            uint32_t firstLine, uint32_t endLine,
                                                            const MacroblockParams_t* params) {
  // Unlike ReadMacroblock, this rounds the whole word.
  return ReadLines<PairReader<YuvUShort10_6>>(*this, {source, planes, firstLine, endLine, params},
                                              {});
}

// Sets simd to match LaneReader and adds framesPairNeighbours, which the portable method leaves at
// its default. The SIMD method of the 2_14 format passes the same rules.
int32_t COptDCTInputFormatter_YUV_USHORT_10_6::UnpackLines(const void* source, void* planes,
                                                           uint32_t firstLine, uint32_t endLine,
                                                           const MacroblockParams_t* params) {
  return ReadLines<LaneReader<YuvUShort10_6>>(*this, {source, planes, firstLine, endLine, params},
                                              {.simd = true, .framesPairNeighbours = true});
}

// Empty rules select the defaults, as in the portable 10_6 method.
int32_t CBaseInputFormatterYUV_Short_2_14::UnpackLines(const void* source, void* planes,
                                                       uint32_t firstLine, uint32_t endLine,
                                                       const MacroblockParams_t* params) {
  return ReadLines<PairReader<YuvUShort2_14>>(*this, {source, planes, firstLine, endLine, params},
                                              {});
}

int32_t COptInputFormatter_YUV_USHORT_2_14::UnpackLines(const void* source, void* planes,
                                                        uint32_t firstLine, uint32_t endLine,
                                                        const MacroblockParams_t* params) {
  return ReadLines<LaneReader<YuvUShort2_14>>(*this, {source, planes, firstLine, endLine, params},
                                              {.simd = true, .framesPairNeighbours = true});
}

}  // namespace imx
