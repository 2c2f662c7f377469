// The line packers of float YCbCr rasters. None takes planar lines of bytes.
#include "formatters/common/ycbcr_packer.h"
#include "formatters/yuv_float/format.h"
#include "formatters/yuv_float/formatters.h"

namespace imx {
namespace {

// The SIMD classes scale lines as they do macroblocks, by estimated reciprocals.
void StoreWithEstimates(const Formatter& /*formatter*/, const TargetRow& row,
                        const RowPixels& pixels) {
  // A pair covers two pixels, so pair 3 goes to x = 6. With no pairs nothing is written.
  for (size_t pair = 0; pair < pixels.pairs; ++pair) {
    const auto [y0, y1, cb, cr] = pixels[pair];
    // EstimatedValue uses the same kind of estimate as YuvFloat::StoreLanes. Value would give
    // slightly different floats for the same code, and lines would no longer match macroblocks.
    StorePackedPair(row, 2 * pair, YuvFloat::kLuma.EstimatedValue(y0),
                    YuvFloat::kLuma.EstimatedValue(y1), YuvFloat::kChroma.EstimatedValue(cb),
                    YuvFloat::kChroma.EstimatedValue(cr));
  }
}

// Shared by the portable and the SIMD word packers, so both widen and average by the same rules.
constexpr SampleRules kWords{.widen = WidenWord, .averagesLast = true};

// PackedRasterOf without an argument keeps its default store, whereas the SIMD packers pass
// StoreWithEstimates.
constexpr LinePacker kPortableSemiPlanar{
    .raster = PackedRasterOf<YuvFloat>(),
    .samples = {.rematrixes = false, .averagesLast = true},
    .closedEdges = true,
};
// Turns on setsRowPitch, as kSimdWords does; the semi-planar packers leave it at its default.
constexpr LinePacker kPortableWords{
    .raster = PackedRasterOf<YuvFloat>(),
    .samples = kWords,
    .setsRowPitch = true,
};

// Takes the sample rules and closedEdges at their defaults, so it departs from the portable
// semi-planar packer in more than the store.
constexpr LinePacker kSimdSemiPlanar{.raster = PackedRasterOf<YuvFloat>(StoreWithEstimates)};
// Turns off checksFieldOrderOf420, which the portable word packer leaves at its default, so the
// two can treat the same 4:2:0 call differently.
constexpr LinePacker kSimdWords{
    .raster = PackedRasterOf<YuvFloat>(StoreWithEstimates),
    .samples = kWords,
    .setsRowPitch = true,
    .simd = true,
    .checksFieldOrderOf420 = false,
};

}  // namespace

// The status depends on initialised alone: a formatter that is not initialised reports that first,
// and a ready one reports that planar bytes are not supported. Neither outcome writes to the
// destination.
int32_t CBaseDCTOutputFormatterYUV_FLOAT::PackLines(void* /*luma*/, void* /*cb*/, void* /*cr*/,
                                                    void* /*destination*/, uint32_t /*first*/,
                                                    uint32_t /*count*/,
                                                    const MacroblockParams_t* /*params*/) {
  return initialised ? status::kNotSupported : status::kNotInitialised;
}

// Passes 0 as the first line, for which the interface has no argument.
int32_t CBaseDCTOutputFormatterYUV_FLOAT::PackSemiPlanarLines(const void* luma, const void* CbCr,
                                                              void* destination, uint64_t /*spare*/,
                                                              uint32_t count,
                                                              const MacroblockParams_t* params) {
  return PackSemiPlanarBytes(*this, {{luma, CbCr}, destination, 0, count, params},
                             kPortableSemiPlanar);
}

// Overrides the refusing PackLines of its base, so the same virtual call packs 10-bit words on
// this class.
int32_t CBaseDCTOutputFormatterYUV_FLOAT_10BitIn::PackLines(void* luma, void* cb, void* cr,
                                                            void* destination, uint32_t first,
                                                            uint32_t count,
                                                            const MacroblockParams_t* params) {
  return PackWords(*this, {{luma, cb, cr}, destination, first, count, params}, kPortableWords);
}

int32_t COptDCTOutputFormatter_YUV_FLOAT::PackLines(void* /*luma*/, void* /*cb*/, void* /*cr*/,
                                                    void* /*destination*/, uint32_t /*first*/,
                                                    uint32_t /*count*/,
                                                    const MacroblockParams_t* /*params*/) {
  return initialised ? status::kNotSupported : status::kNotInitialised;
}

int32_t COptDCTOutputFormatter_YUV_FLOAT::PackSemiPlanarLines(const void* luma, const void* CbCr,
                                                              void* destination, uint64_t /*spare*/,
                                                              uint32_t count,
                                                              const MacroblockParams_t* params) {
  return PackSemiPlanarBytes(*this, {{luma, CbCr}, destination, 0, count, params}, kSimdSemiPlanar);
}

// Differs from the portable 10-bit method in its packer alone, which stores by estimates.
int32_t COptDCTOutputFormatter_YUV_FLOAT_10BitIn::PackLines(void* luma, void* cb, void* cr,
                                                            void* destination, uint32_t first,
                                                            uint32_t count,
                                                            const MacroblockParams_t* params) {
  return PackWords(*this, {{luma, cb, cr}, destination, first, count, params}, kSimdWords);
}

}  // namespace imx
