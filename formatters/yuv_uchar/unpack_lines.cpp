/*
 * Both readers of 8-bit lines are thin calls to ReadLines, which gets the format through its
 * reader type, so a change to how lines are walked belongs there and one to the byte layout in
 * YuvUChar.
 */
#include "formatters/common/line_reader.h"
#include "formatters/common/ycbcr_reader.h"
#include "formatters/yuv_uchar/format.h"
#include "formatters/yuv_uchar/formatters.h"

namespace imx {

int32_t CBaseDCTInputFormatter_YUV_UCHAR::UnpackLines(const void* source, void* planes,
                                                      uint32_t firstLine, uint32_t endLine,
                                                      const MacroblockParams_t* params) {
  return ReadLines<PairReader<YuvUChar>>(*this, {source, planes, firstLine, endLine, params}, {});
}

int32_t COptDCTInputFormatter_YUV_UCHAR::UnpackLines(const void* source, void* planes,
                                                     uint32_t firstLine, uint32_t endLine,
                                                     const MacroblockParams_t* params) {
  // Unlike the float reader, this one changes no rule but .simd.
  return ReadLines<LaneReader<YuvUChar>>(*this, {source, planes, firstLine, endLine, params},
                                         {.simd = true});
}

}  // namespace imx
