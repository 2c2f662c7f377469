// The line packers of 8-bit YCbCr rasters, the only ones that serve half and quarter size.
#include <algorithm>

#include "formatters/common/ycbcr_packer.h"
#include "formatters/yuv_uchar/format.h"
#include "formatters/yuv_uchar/formatters.h"

namespace imx {
namespace {

// The sum wraps as a word does.
constexpr int32_t NearestByte(int32_t word) { return std::min(((word + 2) & 0xFFFF) >> 2, 255); }

// One raster serves all six packers, which differ only in the rules around it. No store function
// is given, so that of PackedRasterOf applies.
constexpr PackedRaster kRaster = PackedRasterOf<YuvUChar>();

// The one packer here that leaves .reduction at its default; the other five name kServed.
constexpr LinePacker kPortableBytes{
    .raster = kRaster,
    .samples = {.rematrixes = false},
    .setsRowPitch = true,
};
// Semi-planar packers, this one and the SIMD one, don't set .setsRowPitch, while the four behind
// PackLines do.
constexpr LinePacker kPortableSemiPlanar{
    .raster = kRaster,
    .samples = {.rematrixes = false},
    .reduction = Reduction::kServed,
    .closedEdges = true,
};
// Words are rounded to bytes before they are widened: 513 gives 515 >> 2 = 128 and 514 gives 516
// >> 2 = 129. 1023 gives 256, which is held to 255. Because the sum wraps, 65534 gives 0, not 255.
constexpr LinePacker kPortableWords{
    .raster = kRaster,
    .samples = {.widen = [](int32_t word) { return WidenByte(NearestByte(word)); }},
    .reduction = Reduction::kServed,
    .setsRowPitch = true,
};

constexpr LinePacker kSimdBytes{
    .raster = kRaster,
    .samples = {.widen = WidenLegalByte},
    .reduction = Reduction::kServed,
    .setsRowPitch = true,
    .singleLineAsGiven = true,
    .widenTail = WidenByte,
    .rematrixesOnOneOnly = true,
};
// Shares WidenLegalByte with the SIMD byte packer but sets no .widenTail.
constexpr LinePacker kSimdSemiPlanar{
    .raster = kRaster,
    .samples = {.widen = WidenLegalByte},
    .reduction = Reduction::kServed,
};
// Rounding must come before the legal limit, since it can itself produce the end levels: 1 gives 3
// >> 2 = 0 and 1018 gives 1020 >> 2 = 255. This is also the only table here that sets .simd.
constexpr LinePacker kSimdWords{
    .raster = kRaster,
    .samples = {.widen = [](int32_t word) { return WidenLegalByte(NearestByte(word)); }},
    .reduction = Reduction::kServed,
    .setsRowPitch = true,
    .simd = true,
    .checksFieldOrderOf420 = false,
};

}  // namespace

int32_t CBaseDCTOutputFormatter_YUV_UCHAR::PackLines(void* luma, void* cb, void* cr,
                                                     void* destination, uint32_t first,
                                                     uint32_t count,
                                                     const MacroblockParams_t* params) {
  // The SIMD class packs bytes through PackFieldBytes instead. The tables don't swap freely:
  // .singleLineAsGiven and .rematrixesOnOneOnly are set only in the one made for that call.
  return PackConsecutiveBytes(*this, {{luma, cb, cr}, destination, first, count, params},
                              kPortableBytes);
}

int32_t CBaseDCTOutputFormatter_YUV_UCHAR::PackSemiPlanarLines(const void* luma, const void* CbCr,
                                                               void* destination,
                                                               uint64_t /*spare*/, uint32_t count,
                                                               const MacroblockParams_t* params) {
  // Two plane pointers go in where PackLines gives three, and 0 stands for the first line.
  return PackSemiPlanarBytes(*this, {{luma, CbCr}, destination, 0, count, params},
                             kPortableSemiPlanar);
}

int32_t CBaseDCTOutputFormatter_YUV_UCHAR_10BitIn::PackLines(void* luma, void* cb, void* cr,
                                                             void* destination, uint32_t first,
                                                             uint32_t count,
                                                             const MacroblockParams_t* params) {
  // The same argument bundle as for bytes, but PackWords reads the planes as words, which is why
  // kPortableWords has to bring NearestByte with it.
  return PackWords(*this, {{luma, cb, cr}, destination, first, count, params}, kPortableWords);
}

int32_t COptDCTOutputFormatter_YUV_UCHAR::PackLines(void* luma, void* cb, void* cr,
                                                    void* destination, uint32_t first,
                                                    uint32_t count,
                                                    const MacroblockParams_t* params) {
  return PackFieldBytes(*this, {{luma, cb, cr}, destination, first, count, params}, kSimdBytes);
}

int32_t COptDCTOutputFormatter_YUV_UCHAR::PackSemiPlanarLines(const void* luma, const void* CbCr,
                                                              void* destination, uint64_t /*spare*/,
                                                              uint32_t count,
                                                              const MacroblockParams_t* params) {
  // Differs from the portable override only in its table, so a change to PackSemiPlanarBytes
  // reaches both classes.
  return PackSemiPlanarBytes(*this, {{luma, CbCr}, destination, 0, count, params}, kSimdSemiPlanar);
}

int32_t COptDCTOutputFormatter_YUV_UCHAR_10BitIn::PackLines(void* luma, void* cb, void* cr,
                                                            void* destination, uint32_t first,
                                                            uint32_t count,
                                                            const MacroblockParams_t* params) {
  return PackWords(*this, {{luma, cb, cr}, destination, first, count, params}, kSimdWords);
}

}  // namespace imx
