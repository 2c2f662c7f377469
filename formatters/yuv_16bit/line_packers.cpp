// The line packers of 16-bit YCbCr rasters. The two formats differ in their SIMD clamps alone.
#include "formatters/common/ycbcr_packer.h"
#include "formatters/yuv_16bit/format.h"
#include "formatters/yuv_16bit/formatters.h"

namespace imx {
namespace {

using enum DF_ChromaSubSampling_t;

// Goes into otherSourceResult of every packer here except kPortableBytes, which leaves that field
// at LinePacker's default. A new packer that omits it therefore changes what callers get back for
// other source formats.
constexpr int32_t kOtherSource = status::kUnsupportedSourceFormat;

// One template serves both formats, since the portable packers have no clamp that depends on the
// format. Fields not named here keep LinePacker's defaults.
template <class Format>
constexpr LinePacker kPortableBytes{.raster = PackedRasterOf<Format>(),
                                    .samples = {.rematrixes = false}};
// Besides the rule it shares with kPortableBytes, this sets averagesLast and closedEdges, which no
// other packer of these two formats does.
template <class Format>
constexpr LinePacker kPortableSemiPlanar{
    .raster = PackedRasterOf<Format>(),
    .samples = {.rematrixes = false, .averagesLast = true},
    .otherSourceResult = kOtherSource,
    .closedEdges = true,
};
template <class Format>
constexpr LinePacker kPortableWords{
    .raster = PackedRasterOf<Format>(),
    .samples = {.widen = WidenWord},
    .otherSourceResult = kOtherSource,
};

// The clamp sits in widen alone: WidenLegalByte there, plain WidenByte in widenTail. Samples that
// go through widenTail are thus not limited, whereas kSimdBytes2_14 limits them too. Giving both
// fields the same function would change the raster.
constexpr LinePacker kSimdBytes10_6{
    .raster = PackedRasterOf<YuvUShort10_6>(),
    .samples = {.widen = WidenLegalByte},
    .otherSourceResult = kOtherSource,
    .widenTail = WidenByte,
    .rematrixesOnOneOnly = true,
};
// The tail is widened first and limited afterwards, because LegalCode16 works on 16-bit codes and
// a raw byte would be measured against limits of the wrong scale. The lambda captures nothing,
// which lets it stand in a constant.
constexpr LinePacker kSimdBytes2_14{
    .raster = PackedRasterOf<YuvUShort2_14>(),
    .samples = {.widen = WidenLegalByte},
    .otherSourceResult = kOtherSource,
    .widenTail = [](int32_t sample) { return LegalCode16(WidenByte(sample)); },
    .rematrixesOnOneOnly = true,
};
// For semi-planar lines, and for planar ones of 4:2:0.
template <class Format>
constexpr LinePacker kSimdClampingFirst{
    .raster = PackedRasterOf<Format>(),
    .samples = {.clampsFirst = true},
    .otherSourceResult = kOtherSource,
};
// WidenLegalWord does both the clamp and the widening, and no clampsLines is set beside it as in
// kSimdWords2_14.
constexpr LinePacker kSimdWords10_6{
    .raster = PackedRasterOf<YuvUShort10_6>(),
    .samples = {.widen = WidenLegalWord},
    .otherSourceResult = kOtherSource,
    .simd = true,
};
// LegalCode10 must run before WidenWord: its limits are those of a 10-bit word, and a word already
// widened to 16 bits would be measured on the wrong scale. clampsLines comes on top of this and is
// set for this packer alone.
constexpr LinePacker kSimdWords2_14{
    .raster = PackedRasterOf<YuvUShort2_14>(),
    .samples = {.widen = [](int32_t word) { return WidenWord(LegalCode10(word)); }},
    .otherSourceResult = kOtherSource,
    .simd = true,
    .clampsLines = true,
};

}  // namespace

// The formatter goes in as *this beside the bundled arguments, and the packer's result is returned
// unchanged. The packing methods below follow this pattern and differ in the shared function and
// the constant they name.
int32_t CBaseDCTOutputFormatterYUV_USHORT_10_6::PackLines(void* luma, void* cb, void* cr,
                                                          void* destination, uint32_t first,
                                                          uint32_t count,
                                                          const MacroblockParams_t* params) {
  return PackConsecutiveBytes(*this, {{luma, cb, cr}, destination, first, count, params},
                              kPortableBytes<YuvUShort10_6>);
}

// Cb and Cr come behind one pointer, so the request holds two planes instead of three. The
// interface gives no first line, and 0 stands in its place.
int32_t CBaseDCTOutputFormatterYUV_USHORT_10_6::PackSemiPlanarLines(
    const void* luma, const void* CbCr, void* destination, uint64_t /*spare*/, uint32_t count,
    const MacroblockParams_t* params) {
  return PackSemiPlanarBytes(*this, {{luma, CbCr}, destination, 0, count, params},
                             kPortableSemiPlanar<YuvUShort10_6>);
}

int32_t CBaseDCTOutputFormatterYUV_USHORT_10_6_10BitIn::PackLines(
    void* luma, void* cb, void* cr, void* destination, uint32_t first, uint32_t count,
    const MacroblockParams_t* params) {
  return PackWords(*this, {{luma, cb, cr}, destination, first, count, params},
                   kPortableWords<YuvUShort10_6>);
}

// The packer depends on sourceFormat and is picked anew on each call: 4:2:0 takes the one that
// clamps first, other formats the one whose widening clamps. Both choices are constants of the
// same type, so the conditional yields one of them without a copy.
int32_t COptDCTOutputFormatterYUV_USHORT_10_6::PackLines(void* luma, void* cb, void* cr,
                                                         void* destination, uint32_t first,
                                                         uint32_t count,
                                                         const MacroblockParams_t* params) {
  return PackFieldBytes(*this, {{luma, cb, cr}, destination, first, count, params},
                        sourceFormat == k420 ? kSimdClampingFirst<YuvUShort10_6> : kSimdBytes10_6);
}

int32_t COptDCTOutputFormatterYUV_USHORT_10_6::PackSemiPlanarLines(
    const void* luma, const void* CbCr, void* destination, uint64_t /*spare*/, uint32_t count,
    const MacroblockParams_t* params) {
  return PackSemiPlanarBytes(*this, {{luma, CbCr}, destination, 0, count, params},
                             kSimdClampingFirst<YuvUShort10_6>);
}

int32_t COptDCTOutputFormatterYUV_USHORT_10_6_10BitIn::PackLines(void* luma, void* cb, void* cr,
                                                                 void* destination, uint32_t first,
                                                                 uint32_t count,
                                                                 const MacroblockParams_t* params) {
  return PackWords(*this, {{luma, cb, cr}, destination, first, count, params}, kSimdWords10_6);
}

int32_t CBaseDCTOutputFormatterYUV_USHORT_2_14::PackLines(void* luma, void* cb, void* cr,
                                                          void* destination, uint32_t first,
                                                          uint32_t count,
                                                          const MacroblockParams_t* params) {
  return PackConsecutiveBytes(*this, {{luma, cb, cr}, destination, first, count, params},
                              kPortableBytes<YuvUShort2_14>);
}

int32_t CBaseDCTOutputFormatterYUV_USHORT_2_14::PackSemiPlanarLines(
    const void* luma, const void* CbCr, void* destination, uint64_t /*spare*/, uint32_t count,
    const MacroblockParams_t* params) {
  return PackSemiPlanarBytes(*this, {{luma, CbCr}, destination, 0, count, params},
                             kPortableSemiPlanar<YuvUShort2_14>);
}

int32_t CBaseDCTOutputFormatterYUV_USHORT_2_14_10BitIn::PackLines(
    void* luma, void* cb, void* cr, void* destination, uint32_t first, uint32_t count,
    const MacroblockParams_t* params) {
  return PackWords(*this, {{luma, cb, cr}, destination, first, count, params},
                   kPortableWords<YuvUShort2_14>);
}

// Makes the same choice as the 10_6 class. The two differ outside 4:2:0, where kSimdBytes2_14 also
// limits the tail.
int32_t COptDCTOutputFormatterYUV_USHORT_2_14::PackLines(void* luma, void* cb, void* cr,
                                                         void* destination, uint32_t first,
                                                         uint32_t count,
                                                         const MacroblockParams_t* params) {
  return PackFieldBytes(*this, {{luma, cb, cr}, destination, first, count, params},
                        sourceFormat == k420 ? kSimdClampingFirst<YuvUShort2_14> : kSimdBytes2_14);
}

int32_t COptDCTOutputFormatterYUV_USHORT_2_14::PackSemiPlanarLines(
    const void* luma, const void* CbCr, void* destination, uint64_t /*spare*/, uint32_t count,
    const MacroblockParams_t* params) {
  return PackSemiPlanarBytes(*this, {{luma, CbCr}, destination, 0, count, params},
                             kSimdClampingFirst<YuvUShort2_14>);
}

int32_t COptDCTOutputFormatterYUV_USHORT_2_14_10BitIn::PackLines(void* luma, void* cb, void* cr,
                                                                 void* destination, uint32_t first,
                                                                 uint32_t count,
                                                                 const MacroblockParams_t* params) {
  return PackWords(*this, {{luma, cb, cr}, destination, first, count, params}, kSimdWords2_14);
}

}  // namespace imx
