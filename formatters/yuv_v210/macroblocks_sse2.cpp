#include "formatters/common/ycbcr_reader.h"
#include "formatters/common/ycbcr_writer.h"
#include "formatters/yuv_v210/format.h"
#include "formatters/yuv_v210/formatters.h"

namespace imx {
namespace {

// Full-size 4:1:1 and 4:2:0 chroma comes folded, and 4:2:0 chroma of reduced sizes in the six-block
// layout, averaged by whole levels; 4:1:1 is widened at full size alone.
constexpr ChromaPrepass kPrepass = [] {
  ChromaPrepass prepass(ChromaMean::kRounded);
  prepass.reducedMean = ChromaMean::kLevels;
  prepass.reduced420 = Reduced420::kSixBlocks;
  prepass.foldedAtFullSize = true;
  prepass.sizesOf411 = Sizes::kFullOnly;
  return prepass;
}();

}  // namespace

int32_t COptDCTInputFormatter_YUV_V210::ReadMacroblock(const void* source, int16_t* blocks,
                                                       uintptr_t /*reserved*/, uint32_t count,
                                                       const MacroblockParams_t* params) {
  if (bitDepth != SimdBitDepth(bitDepth)) {
    return CBaseInputFormatterYUV_V210::ReadMacroblock(source, blocks, 0, count, params);
  }
  return ReadMacroblocks<LaneReader<YuvV210>>(*this, {source, blocks, count, params}, {});
}

int32_t COptDCTOutputFormatterYUV_V210::WriteMacroblock(uint16_t* blocks, void* destination,
                                                        uintptr_t /*reserved*/, uint32_t count,
                                                        MacroblockParams_t* params) {
  // The order of quarter-size rows is that in which the SIMD inverse DCT leaves them.
  constexpr YCbCrWriterRules kRules{
      .wide = WideRule::kFoldFields, .quarterRowsInPairs = true, .prepass = kPrepass};
  return WriteYCbCrLanes<YuvV210>(*this, {blocks, destination, count, params}, kRules,
                                  [](U16x8 samples) { return Code16(samples) >> 6; });
}

int32_t COptDCTRGBOutputFormatter_YUV_V210::WriteMacroblock(uint16_t* blocks, void* destination,
                                                            uintptr_t /*reserved*/, uint32_t count,
                                                            MacroblockParams_t* params) {
  return WriteRgbBlockLanes<YuvV210>(*this, {blocks, destination, count, params}, {},
                                     [](U16x8 codes) { return LegalCode16(codes) >> 6; });
}

}  // namespace imx
