/*
 * Reads and writes macroblocks of the two-plane raster in vector lanes. The conversions given to
 * the shared writers limit the codes before they are stored, and the parameters are never stepped
 * on, so the caller must set them for each call.
 */
#include "formatters/common/ycbcr_reader.h"
#include "formatters/common/ycbcr_writer.h"
#include "formatters/yuv_10bit_2_8/format.h"
#include "formatters/yuv_10bit_2_8/formatters.h"

namespace imx {

int32_t COptInputFormatter_YUV_10Bit_2_8::ReadMacroblock(const void* /*source*/, int16_t* blocks,
                                                         uintptr_t /*reserved*/, uint32_t count,
                                                         const MacroblockParams_t* params) {
  return ReadMacroblocks<LaneReader<Yuv10Bit2_8>>(
      *this, {HighPlaneOf(params), blocks, count, params},
      {.pad = PadRule::kEveryRow, .anyBitDepth = false, .layoutByte411 = true});
}

int32_t COptOutputFormatter_YUV_10Bit_2_8::WriteMacroblock(uint16_t* blocks, void* destination,
                                                           uintptr_t /*reserved*/, uint32_t count,
                                                           MacroblockParams_t* params) {
  constexpr YCbCrWriterRules kRules{
      .sizes = Sizes::kFullOnly, .wide = WideRule::kFoldFields, .prepass = ChromaMean::kTruncated};
  // The four fraction bits go first, then the code is limited: a sample of 16383 shifts to 1023
  // and is stored as 1019.
  return WriteYCbCrLanes<Yuv10Bit2_8>(*this, {blocks, destination, count, params}, kRules,
                                      [](U16x8 samples) { return LegalCode10(samples >> 4); });
}

int32_t COptDCTRGBOutputFormatter_YUV_10Bit_2_8::WriteMacroblock(uint16_t* blocks,
                                                                 void* destination,
                                                                 uintptr_t /*reserved*/,
                                                                 uint32_t count,
                                                                 MacroblockParams_t* params) {
  // The limit is applied to the 16-bit code, before the shift to ten bits. Without it a word of
  // 65535 would be stored as 1023, above the 1019 that these writers keep to.
  return WriteRgbBlockLanes<Yuv10Bit2_8>(*this, {blocks, destination, count, params}, {},
                                         [](U16x8 codes) { return LegalCode16(codes) >> 6; });
}

}  // namespace imx
