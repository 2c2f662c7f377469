#include "formatters/common/ycbcr_reader.h"
#include "formatters/common/ycbcr_writer.h"
#include "formatters/yuv_v210/format.h"
#include "formatters/yuv_v210/formatters.h"

namespace imx {
namespace {

// At full size this writer expects 4:1:1 and 4:2:0 chroma folded: block rows i and i + 4 hold the
// left and the right half of line i, followed by those of line 7 - i.
void UnfoldChroma(uint16_t* block) {
  const auto folded = Load<std::array<U64x2, kBlockSize>>(block);
  for (size_t i = 0; i < kBlockSize / 2; ++i) {
    Store(block + kBlockSize * i, InterleaveLow(folded[i], folded[i + 4]));
    Store(block + kBlockSize * (7 - i), InterleaveHigh(folded[i], folded[i + 4]));
  }
}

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
  const WriteCall call{blocks, destination, count, params};
  if (NeedsChromaPrepass(*this) && blockOrder == BlockOrderCode::kCrThenCb && count != 0 &&
      resolution == DF_Resolution_t::kFull && CheckWrite(*this, call, Sizes::kAll) == status::kOk) {
    UnfoldChroma(blocks + BlockEntry(kCr0));
    UnfoldChroma(blocks + BlockEntry(kCb0));
  }
  // The order of quarter-size rows is that in which the SIMD inverse DCT leaves them.
  constexpr YCbCrWriterRules kRules{
      .wide = WideRule::kFoldFields, .quarterRowsInPairs = true, .prepass = ChromaMean::kRounded};
  return WriteYCbCrLanes<YuvV210>(*this, call, kRules,
                                  [](U16x8 samples) { return Code16(samples) >> 6; });
}

int32_t COptDCTRGBOutputFormatter_YUV_V210::WriteMacroblock(uint16_t* blocks, void* destination,
                                                            uintptr_t /*reserved*/, uint32_t count,
                                                            MacroblockParams_t* params) {
  return WriteRgbBlockLanes<YuvV210>(*this, {blocks, destination, count, params}, {},
                                     [](U16x8 codes) { return LegalCode16(codes) >> 6; });
}

}  // namespace imx
