/*
 * Reads and writes macroblocks of the two-plane raster a pixel pair at a time, by handing the
 * shared readers and writers the rules and sample conversions of this format. Reading finds its
 * planes through the parameters and leaves them unchanged. Both writers step the parameters on
 * after a success, so that consecutive calls continue along the row.
 */
#include "formatters/common/ycbcr_reader.h"
#include "formatters/common/ycbcr_writer.h"
#include "formatters/yuv_10bit_2_8/format.h"
#include "formatters/yuv_10bit_2_8/formatters.h"

namespace imx {
namespace {

// The portable writers leave the parameters pointing at the macroblock after their last.
void Advance(MacroblockParams_t& params, size_t bytes) {
  params.position += bytes;
  // Four bytes of high bits go with one byte of low bits. For a step of 32 bytes and 45
  // macroblocks, `position` moves by 1440 and `secondPlane` by 360.
  params.secondPlane += bytes / 4;
}

}  // namespace

int32_t CBaseInputFormatterYUV_10_2_8::ReadMacroblock(const void* /*source*/, int16_t* blocks,
                                                      uintptr_t /*reserved*/, uint32_t count,
                                                      const MacroblockParams_t* params) {
  return ReadMacroblocks<PairReader<Yuv10Bit2_8>>(
      *this, {HighPlaneOf(params), blocks, count, params}, {.layoutByte411 = true});
}

int32_t CBaseOutputFormatter_YUV_10Bit_2_8::WriteMacroblock(uint16_t* blocks, void* destination,
                                                            uintptr_t /*reserved*/, uint32_t count,
                                                            MacroblockParams_t* params) {
  // Dropping the four fraction bits gives the ten-bit code: 15040 becomes 940. No legal range is
  // applied here, unlike in the SIMD writer.
  const int32_t result = WriteYCbCrPairs<Yuv10Bit2_8>(*this, {blocks, destination, count, params},
                                                      {.prepass = ChromaMean::kTruncated},
                                                      [](int32_t sample) { return sample >> 4; });
  if (result == status::kOk) Advance(*params, size_t{count} * mbStep);
  return result;
}

int32_t CBaseDCTRGBOutputFormatter_YUV_10Bit_2_8::WriteMacroblock(uint16_t* blocks,
                                                                  void* destination,
                                                                  uintptr_t /*reserved*/,
                                                                  uint32_t count,
                                                                  MacroblockParams_t* params) {
  const int32_t result = WriteRgbBlockPairs<Yuv10Bit2_8, 16>(
      *this, {blocks, destination, count, params}, {}, StoreMeanOfCodes16<Yuv10Bit2_8>);
  if (result == status::kOk) Advance(*params, size_t{count} * mbStep);
  return result;
}

}  // namespace imx
