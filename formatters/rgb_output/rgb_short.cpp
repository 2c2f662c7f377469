/*
 * Fills RGB rasters of four 16-bit words a pixel, from macroblocks or from lines. Each method
 * bundles its arguments into a call and hands it to a shared writer or packer, with the kernel,
 * component orders and refusal code that set this variant apart, and returns the result as it
 * comes. Lanes serves line kernels that already deliver full-range words, while the SIMD
 * macroblock methods use StretchedRgbShortTargetLanes, which does the widening itself.
 */
#include "formatters/rgb_output/rgb_short.h"

#include "formatters/rgb_output/families_sse2.h"
#include "formatters/rgb_output/rows_sse2.h"
#include "formatters/rgb_output/stretched_rows_sse2.h"
#include "formatters/rgb_output/writers_sse2.h"

namespace imx {
namespace {

using Family = RgbShortTarget;
using Lanes = RgbShortTargetLanes;

// Four components of 2 bytes. The packers multiply this by the width to get the bytes of a row, so
// it must match what the kernels write.
constexpr uint8_t kPixelBytes = 8;
constexpr YCbCrPairToRgb<Family> YCbCrPairToRgb16;

constexpr int32_t kOtherSources = status::kUnsupportedSourceFormat;

// Both components of full-size 4:2:0 chroma are widened from rows at the same place.
constexpr ChromaPrepass CbRowsAsCr(ChromaMean mean) {
  // The mean stays the caller's choice: the portable writer asks for the truncated one, the SIMD
  // writer for the rounded one.
  ChromaPrepass prepass(mean);
  prepass.fullSizeCb = FullSizeCb::kWithCr;
  return prepass;
}

}  // namespace

int32_t CBaseDCTOutputFormatter_RGB_SHORT::WriteMacroblock(uint16_t* blocks, void* destination,
                                                           uintptr_t /*reserved*/, uint32_t count,
                                                           MacroblockParams_t* params) {
  return WriteRgbPairs(*this, {blocks, destination, count, params}, YCbCrPairToRgb16,
                       CbRowsAsCr(ChromaMean::kTruncated));
}

int32_t CBaseDCTOutputFormatter_RGB_SHORT_10BitIn::PackLines(void* luma, void* cb, void* cr,
                                                             void* destination, uint32_t first,
                                                             uint32_t count,
                                                             const MacroblockParams_t* params) {
  // Neither lambda captures anything, which lets both convert to the plain function pointer
  // RowKernel. They differ only in the second argument, a fixed kMacroblockSize for 4:2:2 and the
  // whole row width for 4:2:0.
  const RowKernel row422 = [](const PackerRow& row) { PackTenBitsAsWords(row, kMacroblockSize); };
  const RowKernel row420 = [](const PackerRow& row) { PackTenBitsAsWords(row, row.width); };
  // No code for other source formats is given, so these return the default kNotSupported, not
  // kOtherSources as in the SIMD packers below.
  return PackTenBitLines(*this, {{luma, cb, cr}, destination, first, count, params},
                         {row422, kPixelBytes, kArgbOffsets}, row420);
}

int32_t COptDCTOutputFormatter_RGB_SHORT::WriteMacroblock(uint16_t* blocks, void* destination,
                                                          uintptr_t /*reserved*/, uint32_t count,
                                                          MacroblockParams_t* params) {
  // The stretch adds a word's high byte to it: level 235 arrives as 60160, and 60160 + 235 =
  // 60395, which is 235 x 257.
  return WriteRgbLanes<StretchedRgbShortTargetLanes>(*this, {blocks, destination, count, params},
                                                     CbRowsAsCr(ChromaMean::kRounded));
}

int32_t COptDCTOutputFormatter_RGB_SHORT::PackLines(void* luma, void* cb, void* cr,
                                                    void* destination, uint32_t first,
                                                    uint32_t count,
                                                    const MacroblockParams_t* params) {
  // The empty rules mean that a source format other than 4:2:2 and 4:2:0 returns kOtherSources,
  // and that the last progressive row gets no chroma line of its own. An order other than ARGB or
  // BGRA is refused.
  return PackFieldLines(*this, {{luma, cb, cr}, destination, first, count, params},
                        {PackRowsGeneric, kPixelBytes, std::nullopt, kOtherSources}, {});
}

int32_t COptDCTOutputFormatter_RGB_SHORT::PackSemiPlanarLines(const void* luma, const void* CbCr,
                                                              void* destination, uint64_t /*spare*/,
                                                              uint32_t count,
                                                              const MacroblockParams_t* params) {
  // The factor 257 takes 255 to 65535 and 128 to 32896, so Lanes has nothing left to scale. The
  // kernel expects Q13 coefficients, and q13 must agree with it, or the products would be scaled
  // wrongly.
  return PackSemiPlanarFieldLines(
      *this, {{luma, CbCr}, destination, 0, count, params},
      {PackSemiPlanarRowSse2<Lanes, kByteToFullWord>, kPixelBytes, kArgbOffsets, kOtherSources},
      {.q13 = true});
}

int32_t COptDCTOutputFormatter_RGB_SHORT_10BitIn::PackLines(void* luma, void* cb, void* cr,
                                                            void* destination, uint32_t first,
                                                            uint32_t count,
                                                            const MacroblockParams_t* params) {
  // One kernel serves both layouts, so the exchange that PackTenBitLines makes for 4:2:0 has no
  // effect here.
  return PackTenBitLines(*this, {{luma, cb, cr}, destination, first, count, params},
                         {PackTenBitRowSse2<Lanes>, kPixelBytes, std::nullopt, kOtherSources},
                         PackTenBitRowSse2<Lanes>);
}

int32_t CBaseDCTRGBOutputFormatter_RGB_SHORT::WriteMacroblock(uint16_t* blocks, void* destination,
                                                              uintptr_t /*reserved*/,
                                                              uint32_t count,
                                                              MacroblockParams_t* params) {
  // Family limits a block sample to 16320, which is 255 x 64, and this largest one becomes 4 x
  // 16320 + 255 = 65535.
  return CopyRgbBlocks<Family>(*this, {blocks, destination, count, params});
}

int32_t COptDCTRGBOutputFormatter_RGB_SHORT::WriteMacroblock(uint16_t* blocks, void* destination,
                                                             uintptr_t /*reserved*/, uint32_t count,
                                                             MacroblockParams_t* params) {
  // At a bit depth of 10 the lanes read samples as signed and limit them to 0..16320 before
  // stretching, so a negative one becomes 0.
  return CopyRgbBlockLanes<StretchedRgbShortTargetLanes>(*this,
                                                         {blocks, destination, count, params});
}

}  // namespace imx
