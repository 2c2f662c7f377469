/*
 * Unpacks a range of v210 lines into planes by handing the caller's arguments to the shared
 * ReadLines template, with a PairReader in the base formatter and a LaneReader in the DCT
 * formatter.
 */
#include "formatters/common/line_reader.h"
#include "formatters/common/ycbcr_reader.h"
#include "formatters/yuv_v210/format.h"
#include "formatters/yuv_v210/formatters.h"

namespace imx {

int32_t CBaseInputFormatterYUV_V210::UnpackLines(const void* source, void* planes,
                                                 uint32_t firstLine, uint32_t endLine,
                                                 const MacroblockParams_t* params) {
  return ReadLines<PairReader<YuvV210>>(*this, {source, planes, firstLine, endLine, params}, {});
}

int32_t COptDCTInputFormatter_YUV_V210::UnpackLines(const void* source, void* planes,
                                                    uint32_t firstLine, uint32_t endLine,
                                                    const MacroblockParams_t* params) {
  // The base version passes empty options, so a change to the options here does not reach it.
  return ReadLines<LaneReader<YuvV210>>(*this, {source, planes, firstLine, endLine, params},
                                        {.simd = true, .reportsOddCount = false});
}

}  // namespace imx
