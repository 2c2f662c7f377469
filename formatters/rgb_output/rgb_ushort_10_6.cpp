/*
 * Binds the shared block writers and line packers to the 10.6 pixel target. Each method bundles
 * its arguments into one job, adds a row kernel or a lane type, and returns the status of the
 * shared routine; no state is kept here between calls. The portable methods are built on `Family`
 * and the SIMD ones on `Lanes`, so the two paths meet only in the pixel size and the shared
 * packers.
 */
#include "formatters/rgb_output/rgb_ushort_10_6.h"

#include "formatters/rgb_output/families_sse2.h"
#include "formatters/rgb_output/rows_sse2.h"
#include "formatters/rgb_output/writers_sse2.h"

namespace imx {
namespace {

using Family = RgbUShort10_6Target;
using Lanes = RgbUShort10_6TargetLanes;

// Four components, alpha included, of two bytes each.
constexpr uint8_t kPixelBytes = 8;
constexpr YCbCrPairToRgb<Family> YCbCrPairToRgb10_6;

constexpr int32_t kOtherSources = status::kUnsupportedSourceFormat;

}  // namespace

int32_t CBaseDCTOutputFormatter_RGB_USHORT_10_6::WriteMacroblock(uint16_t* blocks,
                                                                 void* destination,
                                                                 uintptr_t /*reserved*/,
                                                                 uint32_t count,
                                                                 MacroblockParams_t* params) {
  // The empty last argument means no chroma prepass, which is why only 4:2:2 blocks are taken.
  return WriteRgbPairs(*this, {blocks, destination, count, params}, YCbCrPairToRgb10_6,
                       std::nullopt);
}

int32_t CBaseDCTOutputFormatter_RGB_USHORT_10_6_10BitIn::PackLines(
    void* luma, void* cb, void* cr, void* destination, uint32_t first, uint32_t count,
    const MacroblockParams_t* params) {
  // The two kernels read words differently. The 4:2:2 one takes them whole and signed, and cuts
  // the mean of an odd pixel: chroma 513 and 514 give 1027 / 2 = 513, a distance of 1. The 4:2:0
  // one wraps to twelve bits, so a luma word of 4095 counts as -1.
  return PackTenBitLines(
      *this, {{luma, cb, cr}, destination, first, count, params},
      {PackTenBitRow422<Family, PairMean::kTruncated>, kPixelBytes, kArgbOffsets},
      PackTenBitRow420<Family, WrappedTo12Bits>);
}

int32_t COptDCTOutputFormatter_RGB_USHORT_10_6::WriteMacroblock(uint16_t* blocks, void* destination,
                                                                uintptr_t /*reserved*/,
                                                                uint32_t count,
                                                                MacroblockParams_t* params) {
  return WriteRgbLanes<Lanes>(*this, {blocks, destination, count, params}, std::nullopt);
}

int32_t COptDCTOutputFormatter_RGB_USHORT_10_6::PackLines(void* luma, void* cb, void* cr,
                                                          void* destination, uint32_t first,
                                                          uint32_t count,
                                                          const MacroblockParams_t* params) {
  // The kernel converts whole runs of 32 pixels in vectors and the rest with 8-bit precision: of
  // 720 pixels, 704 and then 16. The rest gets opaque alpha, unlike the portable byte row, which
  // writes 0.
  return PackFieldLines(*this, {{luma, cb, cr}, destination, first, count, params},
                        {PackByteRowSse2<Lanes>, kPixelBytes, std::nullopt, kOtherSources},
                        {.lastRowTakesOwnChroma = true});
}

int32_t COptDCTOutputFormatter_RGB_USHORT_10_6::PackSemiPlanarLines(
    const void* luma, const void* CbCr, void* destination, uint64_t /*spare*/, uint32_t count,
    const MacroblockParams_t* params) {
  // `q13` must go with this kernel, which shifts its sums by 13 bits; terms from a Q16 matrix
  // would be eight times too large. The first line is 0 because this call has no argument for it.
  return PackSemiPlanarFieldLines(
      *this, {{luma, CbCr}, destination, 0, count, params},
      {PackSemiPlanarRowSse2<Lanes>, kPixelBytes, kArgbOffsets, kOtherSources}, {.q13 = true});
}

int32_t COptDCTOutputFormatter_RGB_USHORT_10_6_10BitIn::PackLines(
    void* luma, void* cb, void* cr, void* destination, uint32_t first, uint32_t count,
    const MacroblockParams_t* params) {
  // One kernel serves both layouts, since the rounded mean of two equal chroma lines is the line
  // itself. Shifting left by 6 drops the bits above the tenth: a word of 1029 counts as 5.
  return PackTenBitLines(*this, {{luma, cb, cr}, destination, first, count, params},
                         {PackTenBitRowSse2<Lanes>, kPixelBytes, std::nullopt, kOtherSources},
                         PackTenBitRowSse2<Lanes>);
}

int32_t CBaseDCTRGBOutputFormatter_RGB_USHORT_10_6::WriteMacroblock(uint16_t* blocks,
                                                                    void* destination,
                                                                    uintptr_t /*reserved*/,
                                                                    uint32_t count,
                                                                    MacroblockParams_t* params) {
  return CopyRgbBlocks<Family>(*this, {blocks, destination, count, params});
}

int32_t COptDCTRGBOutputFormatter_RGB_USHORT_10_6::WriteMacroblock(uint16_t* blocks,
                                                                   void* destination,
                                                                   uintptr_t /*reserved*/,
                                                                   uint32_t count,
                                                                   MacroblockParams_t* params) {
  return CopyRgbBlockLanes<Lanes>(*this, {blocks, destination, count, params});
}

}  // namespace imx
