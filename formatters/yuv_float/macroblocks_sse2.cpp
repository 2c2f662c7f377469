/*
 * Converts macroblocks to and from float YCbCr rasters in SIMD lanes. YuvFloat supplies the lane
 * loads and stores to shared templates, which the writers run at full size alone. Neither writer's
 * sample function clamps to the legal range.
 */
#include "formatters/common/ycbcr_reader.h"
#include "formatters/common/ycbcr_writer.h"
#include "formatters/yuv_float/format.h"
#include "formatters/yuv_float/formatters.h"

namespace imx {
namespace {

// Serves both writers. Its wide rule is kIgnored, where the 16-bit SIMD writers fold fields.
constexpr YCbCrWriterRules kWriterRules{
    .sizes = Sizes::kFullOnly, .otherOrders = OtherOrders::kRefused, .wide = WideRule::kIgnored};

}  // namespace

int32_t COptDCTInputFormatter_YUV_FLOAT::ReadMacroblock(const void* source, int16_t* blocks,
                                                        uintptr_t /*reserved*/, uint32_t count,
                                                        const MacroblockParams_t* params) {
  // Keeps the portable reader's only422 and honoursOption, and adds the padding and bit depth
  // rules of the 16-bit SIMD readers.
  constexpr ReaderRules kRules{
      .pad = PadRule::kEveryRow, .anyBitDepth = false, .honoursOption = false, .only422 = true};
  return ReadMacroblocks<LaneReader<YuvFloat>>(*this, {source, blocks, count, params}, kRules);
}

int32_t COptDCTOutputFormatter_YUV_FLOAT::WriteMacroblock(uint16_t* blocks, void* destination,
                                                          uintptr_t /*reserved*/, uint32_t count,
                                                          MacroblockParams_t* params) {
  return WriteYCbCrLanes<YuvFloat>(*this, {blocks, destination, count, params}, kWriterRules,
                                   Code16);
}

// The identity stands where the 16-bit writers pass LegalCode16, so this step leaves codes outside
// the legal range as they are.
int32_t COptDCTRGBOutputFormatter_YUV_FLOAT::WriteMacroblock(uint16_t* blocks, void* destination,
                                                             uintptr_t /*reserved*/, uint32_t count,
                                                             MacroblockParams_t* params) {
  return WriteRgbBlockLanes<YuvFloat>(*this, {blocks, destination, count, params}, kWriterRules,
                                      [](U16x8 codes) { return codes; });
}

}  // namespace imx
