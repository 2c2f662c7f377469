/*
 * Reads 16-bit YCbCr rasters into macroblocks and writes macroblocks of YCbCr or RGB blocks back
 * to them, two pixels at a time. Each method bundles its arguments and passes them with the
 * formatter to a shared template, which gets the pixel layout from a format type and the
 * variations from a rules object. The two local helpers change how 10_6 words are read and how
 * 2_14 chroma is averaged.
 */
#include "formatters/common/ycbcr_reader.h"
#include "formatters/common/ycbcr_writer.h"
#include "formatters/yuv_16bit/format.h"
#include "formatters/yuv_16bit/formatters.h"

namespace imx {
namespace {

// Drops the six low bits of a word, where rounding the whole of it would carry them.
struct TenTopBits : YuvUShort10_6 {
  // Must agree with the shift below: a 16-bit word less six bits leaves 10.
  static constexpr int kCodeBits = 10;

  // Hides the inherited LoadPair rather than overriding it, so it takes effect only where a reader
  // is instantiated on TenTopBits. The word 33023 gives 515 here, while rounding 33023 / 64 =
  // 515.98 would give 516.
  static PixelPair LoadPair(const SourceRow& row, size_t x) {
    return YuvUShort10_6::LoadPair(row, x).Map([](int32_t word) { return word >> 6; });
  }
};

// Luma is stored for each pixel, chroma as the mean of two. The pixels become words before the
// chroma is averaged, and the integer division drops the fraction towards zero: 5 and 8 give 6,
// and -3 and 0 give -1.
void StoreMeanOfWords(const TargetRow& row, size_t x, const Pair444& pair) {
  const PixelPair a = pair.first.Map(kLumaWord, kChromaWord);
  const PixelPair b = pair.second.Map(kLumaWord, kChromaWord);
  StorePackedPair<int16_t>(row, x, a.y0, a.y1, (a.cb + b.cb) / 2, (a.cr + b.cr) / 2);
}

}  // namespace

int32_t CBaseDCTInputFormatter_YUV_USHORT_10_6::ReadMacroblock(const void* source, int16_t* blocks,
                                                               uintptr_t /*reserved*/,
                                                               uint32_t count,
                                                               const MacroblockParams_t* params) {
  return ReadMacroblocks<PairReader<TenTopBits>>(
      *this, {source, blocks, count, params},
      {.honoursOption = false, .alternatingChromaCode = DF_ChromaSubSampling_t::k420});
}

int32_t CBaseDCTOutputFormatterYUV_USHORT_10_6::WriteMacroblock(uint16_t* blocks, void* destination,
                                                                uintptr_t /*reserved*/,
                                                                uint32_t count,
                                                                MacroblockParams_t* params) {
  return WriteYCbCrPairs<YuvUShort10_6>(*this, {blocks, destination, count, params}, {}, Code16);
}

// The chroma of two pixels is averaged as 16-bit codes here, whereas the 2_14 writer hands in
// StoreMeanOfWords and averages after the conversion to words.
int32_t CBaseDCTRGBOutputFormatter_YUV_USHORT_10_6::WriteMacroblock(uint16_t* blocks,
                                                                    void* destination,
                                                                    uintptr_t /*reserved*/,
                                                                    uint32_t count,
                                                                    MacroblockParams_t* params) {
  return WriteRgbBlockPairs<YuvUShort10_6, 16>(*this, {blocks, destination, count, params}, {},
                                               StoreMeanOfCodes16<YuvUShort10_6>);
}

int32_t CBaseInputFormatterYUV_Short_2_14::ReadMacroblock(const void* source, int16_t* blocks,
                                                          uintptr_t /*reserved*/, uint32_t count,
                                                          const MacroblockParams_t* params) {
  return ReadMacroblocks<PairReader<YuvUShort2_14>>(*this, {source, blocks, count, params}, {});
}

// Asks for a truncating chroma prepass, where the 10_6 writer passes empty rules and keeps the
// default.
int32_t CBaseDCTOutputFormatterYUV_USHORT_2_14::WriteMacroblock(uint16_t* blocks, void* destination,
                                                                uintptr_t /*reserved*/,
                                                                uint32_t count,
                                                                MacroblockParams_t* params) {
  return WriteYCbCrPairs<YuvUShort2_14>(*this, {blocks, destination, count, params},
                                        {.prepass = ChromaMean::kTruncated}, Code16);
}

int32_t CBaseDCTRGBOutputFormatter_YUV_SHORT_2_14::WriteMacroblock(uint16_t* blocks,
                                                                   void* destination,
                                                                   uintptr_t /*reserved*/,
                                                                   uint32_t count,
                                                                   MacroblockParams_t* params) {
  return WriteRgbBlockPairs<YuvUShort2_14, 16>(*this, {blocks, destination, count, params}, {},
                                               StoreMeanOfWords);
}

}  // namespace imx
