/*
 * Fills RGB rasters of four bytes a pixel, from macroblocks or from lines. Each method wraps its
 * arguments in a call and leaves the work to a shared writer or packer, choosing the kernel, the
 * rounding and the component orders it accepts. Portable methods convert through Family and SIMD
 * ones through Lanes, and the two sets differ in more than speed: their chroma means, fallback
 * orders and treatment of picture edges are not the same. The methods return the shared result
 * unchanged, and only the portable 8-bit PackLines also updates rowPitch itself.
 */
#include "formatters/rgb_output/rgb_uchar.h"

#include "formatters/rgb_output/families_sse2.h"
#include "formatters/rgb_output/rows_sse2.h"
#include "formatters/rgb_output/writers_sse2.h"

namespace imx {
namespace {

using Family = RgbUCharTarget;
using Lanes = RgbUCharTargetLanes;

// Four components of one byte. Row pitches are worked out from this, so it must match what the
// kernels write.
constexpr uint8_t kPixelBytes = 4;
constexpr YCbCrPairToRgb<Family> YCbCrPairToRgb8;

}  // namespace

int32_t CBaseDCTOutputFormatter_RGB_UCHAR::WriteMacroblock(uint16_t* blocks, void* destination,
                                                           uintptr_t /*reserved*/, uint32_t count,
                                                           MacroblockParams_t* params) {
  // The bare mean stands for the whole chroma prepass. Unlike the 16-bit raster, this one does not
  // set fullSizeCb.
  return WriteRgbPairs(*this, {blocks, destination, count, params}, YCbCrPairToRgb8,
                       ChromaMean::kTruncated);
}

int32_t CBaseDCTOutputFormatter_RGB_UCHAR::PackLines(void* luma, void* cb, void* cr,
                                                     void* destination, uint32_t first,
                                                     uint32_t count,
                                                     const MacroblockParams_t* params) {
  // The result is kept, not returned at once, because the pitch update below depends on it. These
  // lines are read as consecutive 4:2:2 even if sourceFormat says otherwise.
  const int32_t result =
      PackConsecutiveLines(*this, {{luma, cb, cr}, destination, first, count, params},
                           {PackByteRow<Family>, kPixelBytes, kArgbOffsets});
  // Whatever follows the pointer checks, a refused width included, leaves the packed pitch.
  if (result != status::kNotInitialised && result != status::kNullPointer) {
    // PackConsecutiveLines takes the formatter as const, so the pitch has to be stored here: 720
    // pixels give 2880 bytes. The cast makes the product a size_t before it is formed.
    rowPitch = size_t{codedWidth} * kPixelBytes;
  }
  return result;
}

int32_t CBaseDCTOutputFormatter_RGB_UCHAR::PackSemiPlanarLines(const void* luma, const void* CbCr,
                                                               void* destination,
                                                               uint64_t /*spare*/, uint32_t count,
                                                               const MacroblockParams_t* params) {
  // An order other than ARGB or BGRA is written as BGRA here, but as ARGB by the SIMD method. The
  // kernel gets a Q16 matrix, since q13 stays false, and closedEdges makes the first and last
  // interlaced rows of each call count as picture edges.
  return PackSemiPlanarFieldLines(*this, {{luma, CbCr}, destination, 0, count, params},
                                  {PackSemiPlanarRow<Family>, kPixelBytes, kBgraOffsets},
                                  {.closedEdges = true});
}

int32_t CBaseDCTOutputFormatter_RGB_UCHAR_10BitIn::PackLines(void* luma, void* cb, void* cr,
                                                             void* destination, uint32_t first,
                                                             uint32_t count,
                                                             const MacroblockParams_t* params) {
  // The first kernel is for 4:2:2 rows and the last one replaces it for 4:2:0. PackTenBitLines
  // sets rowPitch itself, so nothing is stored here.
  return PackTenBitLines(*this, {{luma, cb, cr}, destination, first, count, params},
                         {PackTenBitRow422<Family, PairMean::kRounded>, kPixelBytes, kArgbOffsets},
                         PackTenBitRow420<Family, RoundedTo8Bits>);
}

int32_t COptDCTOutputFormatter_RGB_UCHAR::WriteMacroblock(uint16_t* blocks, void* destination,
                                                          uintptr_t /*reserved*/, uint32_t count,
                                                          MacroblockParams_t* params) {
  // The SIMD writer asks for the rounded chroma mean where the portable one asks for the truncated
  // one, so their output need not match bit for bit.
  return WriteRgbLanes<Lanes>(*this, {blocks, destination, count, params}, ChromaMean::kRounded);
}

int32_t COptDCTOutputFormatter_RGB_UCHAR::PackLines(void* luma, void* cb, void* cr,
                                                    void* destination, uint32_t first,
                                                    uint32_t count,
                                                    const MacroblockParams_t* params) {
  // Any source format other than 4:2:2 is read as 4:2:0, and so needs a record; without one the
  // result is kNullPointer. No fallback order is given, so an order other than ARGB or BGRA is
  // refused.
  return PackFieldLines(*this, {{luma, cb, cr}, destination, first, count, params},
                        {PackByteRowSse2<Lanes>, kPixelBytes}, {.otherSourcesAre420 = true});
}

int32_t COptDCTOutputFormatter_RGB_UCHAR::PackSemiPlanarLines(const void* luma, const void* CbCr,
                                                              void* destination, uint64_t /*spare*/,
                                                              uint32_t count,
                                                              const MacroblockParams_t* params) {
  // The Q13 flag has to agree with this kernel, as it selects the matrix table. The edges stay as
  // ChromaRows sets them, because closedEdges is off.
  return PackSemiPlanarFieldLines(*this, {{luma, CbCr}, destination, 0, count, params},
                                  {PackSemiPlanarRowSse2<Lanes>, kPixelBytes, kArgbOffsets},
                                  {.q13 = true});
}

int32_t COptDCTOutputFormatter_RGB_UCHAR_10BitIn::PackLines(void* luma, void* cb, void* cr,
                                                            void* destination, uint32_t first,
                                                            uint32_t count,
                                                            const MacroblockParams_t* params) {
  // Only the 4:2:0 kernel asks for the exact mean of two chroma lines; the 4:2:2 kernel keeps the
  // template's default. Orders other than ARGB and BGRA are refused.
  return PackTenBitLines(*this, {{luma, cb, cr}, destination, first, count, params},
                         {PackTenBitRowSse2<Lanes>, kPixelBytes},
                         PackTenBitRowSse2<Lanes, LineMean::kExact>);
}

int32_t CBaseDCTRGBOutputFormatter_RGB_UCHAR::WriteMacroblock(uint16_t* blocks, void* destination,
                                                              uintptr_t /*reserved*/,
                                                              uint32_t count,
                                                              MacroblockParams_t* params) {
  // Family rounds a block sample in two steps: 6400 gives 6408 >> 4 = 400, then 402 >> 2 = 100.
  // The result is limited to 1..255, so a sample of 0 becomes 1.
  return CopyRgbBlocks<Family>(*this, {blocks, destination, count, params});
}

int32_t COptDCTRGBOutputFormatter_RGB_UCHAR::WriteMacroblock(uint16_t* blocks, void* destination,
                                                             uintptr_t /*reserved*/, uint32_t count,
                                                             MacroblockParams_t* params) {
  // Lanes rounds in one step, adding 40, which is the 8 and the 2 x 16 of the two portable steps:
  // 6400 gives 6440 >> 6 = 100. It has no lower limit of 1, so a sample of 0 stays 0.
  return CopyRgbBlockLanes<Lanes>(*this, {blocks, destination, count, params});
}

}  // namespace imx
