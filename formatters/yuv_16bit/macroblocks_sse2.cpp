/*
 * Converts macroblocks to and from 16-bit YCbCr rasters in SIMD lanes, writing at full size alone.
 * The readers pass their rules inline, and the writers start from one shared rule set. Each writer
 * also hands the lane template a function for its samples, and that function sets the limits on
 * the output levels.
 */
#include "formatters/common/ycbcr_reader.h"
#include "formatters/common/ycbcr_writer.h"
#include "formatters/yuv_16bit/format.h"
#include "formatters/yuv_16bit/formatters.h"

namespace imx {
namespace {

// All four writers use these rules, and the 2_14 YCbCr writer alters prepass in a copy. Changing a
// field here therefore affects both formats and both kinds of source block.
constexpr YCbCrWriterRules kWriterRules{
    .sizes = Sizes::kFullOnly, .otherOrders = OtherOrders::kRefused, .wide = WideRule::kFoldFields};

}  // namespace

// Loads with YuvUShort10_6 itself, not with the truncating format type of the portable
// ReadMacroblock, so the two need not agree in the lowest bit. The 2_14 reader sets the same
// padding and bit depth rules but leaves honoursOption at its default.
int32_t COptDCTInputFormatter_YUV_USHORT_10_6::ReadMacroblock(const void* source, int16_t* blocks,
                                                              uintptr_t /*reserved*/,
                                                              uint32_t count,
                                                              const MacroblockParams_t* params) {
  return ReadMacroblocks<LaneReader<YuvUShort10_6>>(
      *this, {source, blocks, count, params},
      {.pad = PadRule::kEveryRow, .anyBitDepth = false, .honoursOption = false});
}

// Code16 first brings the samples to 16-bit codes, then LegalCode16 limits them. In the other
// order the limits would be applied on the wrong scale.
int32_t COptDCTOutputFormatterYUV_USHORT_10_6::WriteMacroblock(uint16_t* blocks, void* destination,
                                                               uintptr_t /*reserved*/,
                                                               uint32_t count,
                                                               MacroblockParams_t* params) {
  return WriteYCbCrLanes<YuvUShort10_6>(*this, {blocks, destination, count, params}, kWriterRules,
                                        [](U16x8 samples) { return LegalCode16(Code16(samples)); });
}

int32_t COptDCTRGBOutputFormatter_YUV_USHORT_10_6::WriteMacroblock(uint16_t* blocks,
                                                                   void* destination,
                                                                   uintptr_t /*reserved*/,
                                                                   uint32_t count,
                                                                   MacroblockParams_t* params) {
  return WriteRgbBlockLanes<YuvUShort10_6>(*this, {blocks, destination, count, params},
                                           kWriterRules, LegalCode16);
}

int32_t COptInputFormatter_YUV_USHORT_2_14::ReadMacroblock(const void* source, int16_t* blocks,
                                                           uintptr_t /*reserved*/, uint32_t count,
                                                           const MacroblockParams_t* params) {
  return ReadMacroblocks<LaneReader<YuvUShort2_14>>(
      *this, {source, blocks, count, params}, {.pad = PadRule::kEveryRow, .anyBitDepth = false});
}

// The floor is 2 << 8 = 512, so a code of 300 is raised to 512 while 65535 passes.
int32_t COptDCTOutputFormatterYUV_USHORT_2_14::WriteMacroblock(uint16_t* blocks, void* destination,
                                                               uintptr_t /*reserved*/,
                                                               uint32_t count,
                                                               MacroblockParams_t* params) {
  // kWriterRules is constant and shared, so the prepass is chosen in a local copy.
  YCbCrWriterRules rules = kWriterRules;
  rules.prepass =
      sourceFormat == DF_ChromaSubSampling_t::k411 ? ChromaMean::kExact : ChromaMean::kRounded;
  // This writer keeps to level 2 and above, and has no upper limit.
  return WriteYCbCrLanes<YuvUShort2_14>(
      *this, {blocks, destination, count, params}, rules,
      [](U16x8 samples) { return Max(Code16(samples), Broadcast<U16x8>(2 << 8)); });
}

// Limits with LegalCode16 and passes kWriterRules unchanged, unlike the YCbCr writer of this
// format.
int32_t COptDCTRGBOutputFormatter_YUV_USHORT_2_14::WriteMacroblock(uint16_t* blocks,
                                                                   void* destination,
                                                                   uintptr_t /*reserved*/,
                                                                   uint32_t count,
                                                                   MacroblockParams_t* params) {
  return WriteRgbBlockLanes<YuvUShort2_14>(*this, {blocks, destination, count, params},
                                           kWriterRules, LegalCode16);
}

}  // namespace imx
