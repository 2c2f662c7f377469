/*
 * Binds the shared block writers and line packers to the 2.14 pixel target, in a portable and a
 * SIMD version. A method packs its arguments into a job, picks the kernel, component order and
 * options that belong together, and returns the status of the shared routine. Nothing is stored
 * between calls. The choices differ between the versions in chroma rounding, matrix scale and
 * component order, so a kernel cannot be swapped without its options.
 */
#include "formatters/rgb_output/rgb_ushort_2_14.h"

#include "formatters/rgb_output/families_sse2.h"
#include "formatters/rgb_output/rows_sse2.h"
#include "formatters/rgb_output/writers_sse2.h"

namespace imx {
namespace {

using Family = RgbUShort2_14Target;
using Lanes = RgbUShort2_14TargetLanes;

// Four components, alpha included, of two bytes each.
constexpr uint8_t kPixelBytes = 8;
constexpr YCbCrPairToRgb<Family> YCbCrPairToRgb2_14;

// The SIMD writer takes full-size 4:1:1 and 4:2:0 chroma folded.
constexpr ChromaPrepass kSimdPrepass = [] {
  // Rounds where the portable writer truncates: a mean of 5 and 6 is 6 here and 5 there, so the
  // two outputs may differ slightly.
  ChromaPrepass prepass(ChromaMean::kRounded);
  prepass.foldedAtFullSize = true;
  return prepass;
}();

}  // namespace

int32_t BaseOutputFormatter_RGB_USHORT_2_14::WriteMacroblock(uint16_t* blocks, void* destination,
                                                             uintptr_t /*reserved*/, uint32_t count,
                                                             MacroblockParams_t* params) {
  // Passing a prepass at all is what separates this writer from its 10.6 counterpart, which passes
  // none and takes 4:2:2 only.
  return WriteRgbPairs(*this, {blocks, destination, count, params}, YCbCrPairToRgb2_14,
                       ChromaMean::kTruncated);
}

// The number of the first line moves neither the lines nor the rows, and counts for nothing.
int32_t BaseOutputFormatter_RGB_USHORT_2_14::PackLines(void* luma, void* cb, void* cr,
                                                       void* destination, uint32_t /*first*/,
                                                       uint32_t count,
                                                       const MacroblockParams_t* params) {
  // The kernel works in runs of 16 pixels, and the last pixel of a run takes its own chroma
  // unmixed: pixel 15 uses sample 7 alone, while pixel 13 takes the mean of samples 6 and 7.
  return PackConsecutiveLines(*this, {{luma, cb, cr}, destination, 0, count, params},
                              {PackByteRow<Family>, kPixelBytes, kArgbOffsets});
}

int32_t BaseOutputFormatter_RGB_USHORT_2_14::PackSemiPlanarLines(const void* luma, const void* CbCr,
                                                                 void* destination,
                                                                 uint64_t /*spare*/, uint32_t count,
                                                                 const MacroblockParams_t* params) {
  // This kernel needs the Q16 matrix, so `q13` stays unset. Chroma of two lines is cut, not
  // rounded: 129 and 130 give 259 / 2 = 129, a distance of 1. The order is BGRA here, but ARGB in
  // the planar packers of this class and in the SIMD semi-planar one.
  return PackSemiPlanarFieldLines(*this, {{luma, CbCr}, destination, 0, count, params},
                                  {PackSemiPlanarRow<Family>, kPixelBytes, kBgraOffsets},
                                  {.closedEdges = true, .topToBottom = true});
}

int32_t BaseOutputFormatter_RGB_USHORT_2_14_10BitIn::PackLines(void* luma, void* cb, void* cr,
                                                               void* destination, uint32_t first,
                                                               uint32_t count,
                                                               const MacroblockParams_t* params) {
  // Here `first` is passed on, unlike in the byte packer. The 4:2:2 kernel restarts its chroma at
  // every sixteenth pixel, whereas the 4:2:0 kernel treats the row as one run, so only the last
  // pixel of the row goes without a right neighbour.
  return PackTenBitLines(
      *this, {{luma, cb, cr}, destination, first, count, params},
      {PackTenBitRow422<Family, PairMean::kTruncated>, kPixelBytes, kArgbOffsets},
      PackTenBitRow420<Family, WrappedTo12Bits>);
}

int32_t OptOutputFormatter_RGB_USHORT_2_14::WriteMacroblock(uint16_t* blocks, void* destination,
                                                            uintptr_t /*reserved*/, uint32_t count,
                                                            MacroblockParams_t* params) {
  return WriteRgbLanes<Lanes>(*this, {blocks, destination, count, params}, kSimdPrepass);
}

int32_t OptOutputFormatter_RGB_USHORT_2_14::PackLines(void* luma, void* cb, void* cr,
                                                      void* destination, uint32_t /*first*/,
                                                      uint32_t count,
                                                      const MacroblockParams_t* params) {
  // Source formats that are not recognised are packed as 4:2:0 instead of being turned down, as
  // the 10.6 packer does. The number of the first line is dropped here too.
  return PackFieldLines(*this, {{luma, cb, cr}, destination, 0, count, params},
                        {PackByteRowSse2<Lanes>, kPixelBytes}, {.otherSourcesAre420 = true});
}

int32_t OptOutputFormatter_RGB_USHORT_2_14::PackSemiPlanarLines(const void* luma, const void* CbCr,
                                                                void* destination,
                                                                uint64_t /*spare*/, uint32_t count,
                                                                const MacroblockParams_t* params) {
  // The kernel scales luma by 256 but chroma by 257, so neutral chroma 128 becomes 32896, which is
  // 128 above 32768. It also needs the Q13 matrix that `q13` asks for. Past the end of a row the
  // last sample is repeated: in a row of 16 pixels, pixel 15 asks for pair 8 and gets pair 7, its
  // own.
  return PackSemiPlanarFieldLines(*this, {{luma, CbCr}, destination, 0, count, params},
                                  {PackSemiPlanarRowSse2<Lanes>, kPixelBytes, kArgbOffsets},
                                  {.q13 = true, .closedEdges = true, .topToBottom = true});
}

int32_t OptOutputFormatter_RGB_USHORT_2_14_10BitIn::PackLines(void* luma, void* cb, void* cr,
                                                              void* destination, uint32_t first,
                                                              uint32_t count,
                                                              const MacroblockParams_t* params) {
  // The same kernel stands for 4:2:2 and 4:2:0. It averages the two chroma lines before it drops
  // the upper bits: 512 and 513 give 513, stored as 513 x 64 = 32832. A last group of fewer than
  // 16 pixels goes through a buffer, so nothing is written past the row.
  return PackTenBitLines(*this, {{luma, cb, cr}, destination, first, count, params},
                         {PackTenBitRowSse2<Lanes>, kPixelBytes}, PackTenBitRowSse2<Lanes>);
}

int32_t CBaseDCTRGBOutputFormatter_RGB_USHORT_2_14::WriteMacroblock(uint16_t* blocks,
                                                                    void* destination,
                                                                    uintptr_t /*reserved*/,
                                                                    uint32_t count,
                                                                    MacroblockParams_t* params) {
  // The samples are RGB already, so neither a matrix nor a chroma prepass is passed.
  return CopyRgbBlocks<Family>(*this, {blocks, destination, count, params});
}

int32_t COptDCTRGBOutputFormatter_RGB_USHORT_2_14::WriteMacroblock(uint16_t* blocks,
                                                                   void* destination,
                                                                   uintptr_t /*reserved*/,
                                                                   uint32_t count,
                                                                   MacroblockParams_t* params) {
  return CopyRgbBlockLanes<Lanes>(*this, {blocks, destination, count, params});
}

}  // namespace imx
