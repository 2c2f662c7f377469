/*
 * Converts macroblocks to and from float YCbCr rasters, two pixels at a time. The shared templates
 * run the conversion, and YuvFloat turns floats into 16-bit codes and back as pixels are loaded
 * and stored. Both writers pass empty rules and so keep the defaults.
 */
#include "formatters/common/ycbcr_reader.h"
#include "formatters/common/ycbcr_writer.h"
#include "formatters/yuv_float/format.h"
#include "formatters/yuv_float/formatters.h"

namespace imx {
namespace {

// Averages after the conversion to float, so no half is lost: Cb codes 32768 and 32769 give 0.5 /
// 57344, where an integer mean would drop to 32768 and give 0.
void StoreMeanOfFloats(const TargetRow& row, size_t x, const Pair444& pair) {
  const auto mean = [](int32_t a, int32_t b) {
    return (YuvFloat::kChroma.Value(a) + YuvFloat::kChroma.Value(b)) * 0.5f;
  };
  const auto& [first, second] = pair;
  StorePackedPair(row, x, YuvFloat::kLuma.Value(first.y0), YuvFloat::kLuma.Value(first.y1),
                  mean(first.cb, second.cb), mean(first.cr, second.cr));
}

}  // namespace

// Sets only422 and turns honoursOption off, as the SIMD reader does, so both agree on these two
// rules.
int32_t CBaseDCTInputFormatter_YUV_FLOAT::ReadMacroblock(const void* source, int16_t* blocks,
                                                         uintptr_t /*reserved*/, uint32_t count,
                                                         const MacroblockParams_t* params) {
  return ReadMacroblocks<PairReader<YuvFloat>>(*this, {source, blocks, count, params},
                                               {.honoursOption = false, .only422 = true});
}

int32_t CBaseDCTOutputFormatterYUV_FLOAT::WriteMacroblock(uint16_t* blocks, void* destination,
                                                          uintptr_t /*reserved*/, uint32_t count,
                                                          MacroblockParams_t* params) {
  return WriteYCbCrPairs<YuvFloat>(*this, {blocks, destination, count, params}, {}, Code16);
}

int32_t CBaseDCTRGBOutputFormatter_YUV_FLOAT::WriteMacroblock(uint16_t* blocks, void* destination,
                                                              uintptr_t /*reserved*/,
                                                              uint32_t count,
                                                              MacroblockParams_t* params) {
  return WriteRgbBlockPairs<YuvFloat, 16>(*this, {blocks, destination, count, params}, {},
                                          StoreMeanOfFloats);
}

}  // namespace imx
