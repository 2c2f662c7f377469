/*
 * Lines of float YCbCr are unpacked by the shared ReadLines, once over pixel pairs and once over
 * SIMD lanes; each override bundles its arguments, adds the rules for its reader and returns the
 * result as it comes.
 */
#include "formatters/common/line_reader.h"
#include "formatters/common/ycbcr_reader.h"
#include "formatters/yuv_float/format.h"
#include "formatters/yuv_float/formatters.h"

namespace imx {

int32_t CBaseDCTInputFormatter_YUV_FLOAT::UnpackLines(const void* source, void* planes,
                                                      uint32_t firstLine, uint32_t endLine,
                                                      const MacroblockParams_t* params) {
  return ReadLines<PairReader<YuvFloat>>(*this, {source, planes, firstLine, endLine, params}, {});
}

int32_t COptDCTInputFormatter_YUV_FLOAT::UnpackLines(const void* source, void* planes,
                                                     uint32_t firstLine, uint32_t endLine,
                                                     const MacroblockParams_t* params) {
  // The pair reader above keeps the default rules. An odd count isn't reported here, so a caller
  // can't learn of one from this result.
  return ReadLines<LaneReader<YuvFloat>>(
      *this, {source, planes, firstLine, endLine, params},
      {.simd = true, .framesPairNeighbours = true, .reportsOddCount = false});
}

}  // namespace imx
