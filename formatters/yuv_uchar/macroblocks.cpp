/*
 * Macroblocks of 8-bit YCbCr are read and written here by portable code that works on pixel pairs.
 * Each method hands its arguments to a shared template and adds only what depends on the format:
 * the pair layout from YuvUChar, a few rules and the step from a sample to a byte.
 */
#include <algorithm>

#include "formatters/common/ycbcr_reader.h"
#include "formatters/common/ycbcr_writer.h"
#include "formatters/yuv_uchar/format.h"
#include "formatters/yuv_uchar/formatters.h"

namespace imx {

int32_t CBaseDCTInputFormatter_YUV_UCHAR::ReadMacroblock(const void* source, int16_t* blocks,
                                                         uintptr_t /*reserved*/, uint32_t count,
                                                         const MacroblockParams_t* params) {
  return ReadMacroblocks<PairReader<YuvUChar>>(*this, {source, blocks, count, params},
                                               {.layoutByte411 = true});
}

int32_t CBaseDCTOutputFormatter_YUV_UCHAR::WriteMacroblock(uint16_t* blocks, void* destination,
                                                           uintptr_t /*reserved*/, uint32_t count,
                                                           MacroblockParams_t* params) {
  // Samples carry six bits more than a byte, so half a step is added before the shift: 8191 gives
  // 8223 >> 6 = 128. The top needs the limit, as 16383 gives 16415 >> 6 = 256.
  return WriteYCbCrPairs<YuvUChar>(
      *this, {blocks, destination, count, params}, {.prepass = ChromaMean::kTruncated},
      [](int32_t sample) { return std::min((sample + 32) >> 6, 255); });
}

int32_t CBaseDCTRGBOutputFormatter_YUV_UCHAR::WriteMacroblock(uint16_t* blocks, void* destination,
                                                              uintptr_t /*reserved*/,
                                                              uint32_t count,
                                                              MacroblockParams_t* params) {
  return WriteRgbBlockPairs<YuvUChar, 8>(*this, {blocks, destination, count, params}, {},
                                         [](const TargetRow& row, size_t x, const Pair444& pair) {
                                           // Two pixels share one Cb and one Cr in this raster, so
                                           // the pair is averaged before it is stored.
                                           YuvUChar::StorePair(row, x, pair.Mean());
                                         });
}

}  // namespace imx
