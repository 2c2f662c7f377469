/*
 * Here the 8-bit YCbCr macroblocks go through the lane templates, with YuvUChar loading and
 * storing the lanes. The two writers limit codes to the legal range, which the portable writers
 * don't do in their conversions, so output can differ at the end levels.
 */
#include "formatters/common/ycbcr_reader.h"
#include "formatters/common/ycbcr_writer.h"
#include "formatters/yuv_uchar/format.h"
#include "formatters/yuv_uchar/formatters.h"

namespace imx {

int32_t COptDCTInputFormatter_YUV_UCHAR::ReadMacroblock(const void* source, int16_t* blocks,
                                                        uintptr_t /*reserved*/, uint32_t count,
                                                        const MacroblockParams_t* params) {
  // Narrower than the portable call: .anyBitDepth is off and padding goes by whole pairs. Only
  // .layoutByte411 is common to both.
  return ReadMacroblocks<LaneReader<YuvUChar>>(
      *this, {source, blocks, count, params},
      {.pad = PadRule::kWholePairs, .anyBitDepth = false, .layoutByte411 = true});
}

int32_t COptDCTOutputFormatter_YUV_UCHAR::WriteMacroblock(uint16_t* blocks, void* destination,
                                                          uintptr_t /*reserved*/, uint32_t count,
                                                          MacroblockParams_t* params) {
  // The order of quarter-size rows is that in which the SIMD inverse DCT leaves them.
  constexpr YCbCrWriterRules kRules{
      .wide = WideRule::kFoldFields, .quarterRowsInPairs = true, .prepass = ChromaMean::kTruncated};
  // Rounds as the portable writer does, eight samples at a time, but leaves the upper bound to
  // LegalCode8. The shift is signed, so it matches only while the sum stays at or below 32767.
  return WriteYCbCrLanes<YuvUChar>(
      *this, {blocks, destination, count, params}, kRules,
      [](U16x8 samples) { return LegalCode8(As<uint16_t>(As<int16_t>(samples + 32) >> 6)); });
}

int32_t COptDCTRGBOutputFormatter_YUV_UCHAR::WriteMacroblock(uint16_t* blocks, void* destination,
                                                             uintptr_t /*reserved*/, uint32_t count,
                                                             MacroblockParams_t* params) {
  // The limit applies to the 16-bit code, and then the low byte is dropped without rounding: a
  // limited code of 33023 gives 128.
  return WriteRgbBlockLanes<YuvUChar>(*this, {blocks, destination, count, params}, {},
                                      [](U16x8 codes) { return LegalCode16(codes) >> 8; });
}

}  // namespace imx
