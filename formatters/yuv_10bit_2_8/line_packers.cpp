// The line packers of 8+2-bit YCbCr rasters. Semi-planar lines, and 8-bit 4:2:0 lines in the SIMD
// class, fill the 8-bit plane alone, which is then the call's destination.
#include "formatters/common/ycbcr_packer.h"
#include "formatters/yuv_10bit_2_8/format.h"
#include "formatters/yuv_10bit_2_8/formatters.h"

namespace imx {
namespace {

// A pixel pair takes four bytes in the 8-bit plane and one in the 2-bit plane, so a line of 1920
// pixels fills 3840 and 960 bytes.
constexpr PackedRaster kBothPlanes = PackedRasterOf<Yuv10Bit2_8>();
// A raster of plain bytes has no low bits to store, so a packer that uses it needs no second
// plane.
constexpr PackedRaster kHighPlane = PackedRasterOf<PlainCodeFormat<uint8_t>>();

constexpr LinePacker kPortableBytes{.raster = kBothPlanes, .samples = {.rematrixes = false}};
// Differs from kPortableBytes in its raster and in closedEdges, so a change to the planar rules
// does not reach semi-planar lines by itself.
constexpr LinePacker kPortableSemiPlanar{
    .raster = kHighPlane,
    .samples = {.rematrixes = false},
    .closedEdges = true,
};
// The input samples are words here, hence WidenWord. This packer and kSimdWords are the two that
// ask for setsRowPitch.
constexpr LinePacker kPortableWords{
    .raster = kBothPlanes,
    .samples = {.widen = WidenWord},
    .setsRowPitch = true,
};

// The tail of a line is widened by WidenByte and the rest by WidenLegalByte. The same input byte
// need not give the same code in both parts, so a change to one function does not carry over to
// the other.
constexpr LinePacker kSimdBytes{
    .raster = kBothPlanes,
    .samples = {.widen = WidenLegalByte},
    .widenTail = WidenByte,
    .rematrixesOnOneOnly = true,
};
// Shared by two callers, the semi-planar lines and the 4:2:0 planar lines of the SIMD class; a
// change here affects both. It names no separate widening for the tail.
constexpr LinePacker kSimdHighPlane{.raster = kHighPlane, .samples = {.widen = WidenLegalByte}};
constexpr LinePacker kSimdWords{
    .raster = kBothPlanes,
    .samples = {.widen = WidenLegalWord},
    .setsRowPitch = true,
    .simd = true,
};

}  // namespace

int32_t CBaseOutputFormatter_YUV_10Bit_2_8::PackLines(void* luma, void* cb, void* cr,
                                                      void* destination, uint32_t first,
                                                      uint32_t count,
                                                      const MacroblockParams_t* params) {
  // The portable class writes both planes whatever sourceFormat says, whereas the SIMD class drops
  // to the 8-bit plane for 4:2:0.
  return PackConsecutiveBytes(*this, {{luma, cb, cr}, destination, first, count, params},
                              kPortableBytes);
}

int32_t CBaseOutputFormatter_YUV_10Bit_2_8::PackSemiPlanarLines(const void* luma, const void* CbCr,
                                                                void* destination,
                                                                uint64_t /*spare*/, uint32_t count,
                                                                const MacroblockParams_t* params) {
  // The call has no first line, so 0 is passed and `count` lines are packed from the top. One
  // pointer carries both chroma components, which is why the list of planes has two entries
  // instead of three.
  return PackSemiPlanarBytes(*this, {{luma, CbCr}, destination, 0, count, params},
                             kPortableSemiPlanar);
}

int32_t CBaseOutputFormatter_YUV_10Bit_2_8_10BitIn::PackLines(void* luma, void* cb, void* cr,
                                                              void* destination, uint32_t first,
                                                              uint32_t count,
                                                              const MacroblockParams_t* params) {
  return PackWords(*this, {{luma, cb, cr}, destination, first, count, params}, kPortableWords);
}

int32_t COptOutputFormatter_YUV_10Bit_2_8::PackLines(void* luma, void* cb, void* cr,
                                                     void* destination, uint32_t first,
                                                     uint32_t count,
                                                     const MacroblockParams_t* params) {
  // The choice is made anew on each call from sourceFormat, and it changes what `destination`
  // means: for 4:2:0 it is the 8-bit plane. Both choices go through PackFieldBytes, not the
  // PackConsecutiveBytes of the portable class.
  return PackFieldBytes(*this, {{luma, cb, cr}, destination, first, count, params},
                        sourceFormat == DF_ChromaSubSampling_t::k420 ? kSimdHighPlane : kSimdBytes);
}

int32_t COptOutputFormatter_YUV_10Bit_2_8::PackSemiPlanarLines(const void* luma, const void* CbCr,
                                                               void* destination,
                                                               uint64_t /*spare*/, uint32_t count,
                                                               const MacroblockParams_t* params) {
  // Uses the same function as the portable class, so the two differ in their LinePacker alone:
  // this one widens with WidenLegalByte and leaves closedEdges unset.
  return PackSemiPlanarBytes(*this, {{luma, CbCr}, destination, 0, count, params}, kSimdHighPlane);
}

int32_t COptOutputFormatter_YUV_10Bit_2_8_10BitIn::PackLines(void* luma, void* cb, void* cr,
                                                             void* destination, uint32_t first,
                                                             uint32_t count,
                                                             const MacroblockParams_t* params) {
  // Same path as the portable words. The differences are WidenLegalWord, which limits the codes,
  // and the simd flag.
  return PackWords(*this, {{luma, cb, cr}, destination, first, count, params}, kSimdWords);
}

}  // namespace imx
