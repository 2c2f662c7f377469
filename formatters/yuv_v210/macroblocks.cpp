/*
 * Portable reading and writing of v210 macroblocks, pair by pair. The shared templates do the
 * walking, while YuvV210 finds the slot of each sample and merges stored pairs into their words.
 */
#include "formatters/common/ycbcr_reader.h"
#include "formatters/common/ycbcr_writer.h"
#include "formatters/yuv_v210/format.h"
#include "formatters/yuv_v210/formatters.h"

namespace imx {

int32_t CBaseInputFormatterYUV_V210::ReadMacroblock(const void* source, int16_t* blocks,
                                                    uintptr_t /*reserved*/, uint32_t count,
                                                    const MacroblockParams_t* params) {
  return ReadMacroblocks<PairReader<YuvV210>>(*this, {source, blocks, count, params}, {});
}

int32_t CBaseDCTOutputFormatterYUV_V210::WriteMacroblock(uint16_t* blocks, void* destination,
                                                         uintptr_t /*reserved*/, uint32_t count,
                                                         MacroblockParams_t* params) {
  // Four bits are dropped without rounding or a limit: 16383 gives 1023. Samples must not go
  // higher, because StorePair masks to ten bits and 16384 would come out as 0.
  return WriteYCbCrPairs<YuvV210>(*this, {blocks, destination, count, params},
                                  {.prepass = ChromaMean::kTruncated},
                                  [](int32_t sample) { return sample >> 4; });
}

int32_t CBaseDCTRGBOutputFormatter_YUV_V210::WriteMacroblock(uint16_t* blocks, void* destination,
                                                             uintptr_t /*reserved*/, uint32_t count,
                                                             MacroblockParams_t* params) {
  // Codes stay at 16 bits until StoreMeanOfCodes16 stores the pair, where the 8-bit writer asks
  // the same template for 8.
  return WriteRgbBlockPairs<YuvV210, 16>(*this, {blocks, destination, count, params}, {},
                                         StoreMeanOfCodes16<YuvV210>);
}

}  // namespace imx
