/*
 * Builds the objects that a codec needs around its core: forward and inverse DCT engines, input
 * and output formatters, and resamplers. Each product comes as a pair of classes, one portable and
 * one SIMD, and usePortable picks between them at the moment of creation. Engines and resamplers
 * are chosen by plain branches, while formatters are looked up in two constant tables by variant,
 * raster and component type. Both usePortable and rgbBlocks are read on each call, so they must be
 * set before the Create call that they are to affect. The caller owns the result and must test it
 * for null.
 */
#include "engines/factory/formatter_factory.h"

#include <new>
#include <optional>

#include "engines/cpu_features.h"
#include "engines/dct/forward_engines.h"
#include "engines/dct/inverse_engines.h"
#include "formatters/rgb_input/formatters.h"
#include "formatters/rgb_output/rgb_short.h"
#include "formatters/rgb_output/rgb_uchar.h"
#include "formatters/rgb_output/rgb_ushort_10_6.h"
#include "formatters/rgb_output/rgb_ushort_2_14.h"
#include "formatters/yuv_10bit_2_8/formatters.h"
#include "formatters/yuv_16bit/formatters.h"
#include "formatters/yuv_float/formatters.h"
#include "formatters/yuv_uchar/formatters.h"
#include "formatters/yuv_v210/formatters.h"
#include "resampler/draft_poly_line.h"
#include "resampler/quality_poly_line.h"

namespace imx {
namespace {

// Both classes must derive from Base, and the object is later deleted through a Base pointer.
// Giving every pair the same signature is what lets a table row hold any of them as a plain
// function pointer.
template <class Base, class Portable, class Simd>
std::unique_ptr<Base> MakeTwin(bool portable) {
  // With nothrow, a failed allocation yields a null pointer instead of an exception, so callers
  // have a single failure to check for.
  if (portable) return std::unique_ptr<Base>(new (std::nothrow) Portable);
  return std::unique_ptr<Base>(new (std::nothrow) Simd);
}

// What is on the codec's side of a formatter.
enum class Variant { kPlain, kRgbBlocks, kTenBitLines, kReducedTenBitLines };
// Names only the rasters that have rows. Other colour spaces have no value here and travel as an
// empty optional.
enum class Raster { kYCbCr, kRgb };

// One supported combination. The first three fields form the key, and a combination without a row
// is unsupported.
template <class Base>
struct Row {
  Variant variant;
  Raster raster;
  DF_ComponentType_t type;
  // A function and not an object, so the tables can be compile-time constants and nothing is built
  // until a row matches.
  std::unique_ptr<Base> (*make)(bool portable);
};

// Fixes the base class so that a row names just its two classes, portable first. Swapping them
// would still compile, but would turn the meaning of usePortable around for that row.
template <class Portable, class Simd>
constexpr auto kInput = MakeTwin<CDCTInputFormatter, Portable, Simd>;
// The same for output, with the same order of arguments.
template <class Portable, class Simd>
constexpr auto kOutput = MakeTwin<CDCTOutputFormatter, Portable, Simd>;

using enum DF_ComponentType_t;
using enum Raster;
using enum Variant;

// clang-format off
constexpr Row<CDCTInputFormatter> InputFormatterTable[] = {
    {kPlain, kYCbCr, kUChar,      kInput<CBaseDCTInputFormatter_YUV_UCHAR,
                                         COptDCTInputFormatter_YUV_UCHAR>},
    {kPlain, kYCbCr, kUShort10_6, kInput<CBaseDCTInputFormatter_YUV_USHORT_10_6,
                                         COptDCTInputFormatter_YUV_USHORT_10_6>},
    {kPlain, kYCbCr, kUShort2_14, kInput<CBaseInputFormatterYUV_Short_2_14,
                                         COptInputFormatter_YUV_USHORT_2_14>},
    {kPlain, kYCbCr, kFloat,      kInput<CBaseDCTInputFormatter_YUV_FLOAT,
                                         COptDCTInputFormatter_YUV_FLOAT>},
    {kPlain, kYCbCr, k10Bit2_8,   kInput<CBaseInputFormatterYUV_10_2_8,
                                         COptInputFormatter_YUV_10Bit_2_8>},
    {kPlain, kYCbCr, kV210,       kInput<CBaseInputFormatterYUV_V210,
                                         COptDCTInputFormatter_YUV_V210>},

    {kPlain, kRgb, kUChar,      kInput<CBaseDCTInputFormatter_RGB_UCHAR,
                                       COptDCTInputFormatter_RGB_UCHAR>},
    {kPlain, kRgb, kUShort10_6, kInput<CBaseDCTInputFormatter_RGB_USHORT_10_6,
                                       COptDCTInputFormatter_RGB_USHORT_10_6>},
    {kPlain, kRgb, kUShort2_14, kInput<CBaseDCTInputFormatter_RGB_USHORT_2_14,
                                       COptDCTInputFormatter_RGB_USHORT_2_14>},
    {kPlain, kRgb, kShort,      kInput<CBaseDCTInputFormatter_RGB_SHORT,
                                       COptDCTInputFormatter_RGB_SHORT>},

    {kRgbBlocks, kRgb, kUChar,      kInput<CBaseDCTRGBInputFormatter_RGB_UCHAR,
                                           COptDCTRGBInputFormatter_RGB_UCHAR>},
    {kRgbBlocks, kRgb, kUShort10_6, kInput<CBaseDCTRGBInputFormatter_RGB_USHORT_10_6,
                                           COptDCTRGBInputFormatter_RGB_USHORT_10_6>},
    {kRgbBlocks, kRgb, kUShort2_14, kInput<CBaseDCTRGBInputFormatter_RGB_USHORT_2_14,
                                           COptDCTRGBInputFormatter_RGB_USHORT_2_14>},
    {kRgbBlocks, kRgb, kShort,      kInput<CBaseDCTRGBInputFormatter_RGB_SHORT,
                                           COPtDCTRGBInputFormatter_RGB_SHORT>},
};

// Float, 2_8 and V210 have rows for YCbCr alone, and kShort for RGB alone. Reduced ten-bit lines
// have just two rows: kUChar shares its classes with kPlain, while kUCharInWord takes the 10BitIn
// classes that kTenBitLines uses for kUChar. kUCharInWord appears under no other variant, so
// asking for it at full resolution gives null.
constexpr Row<CDCTOutputFormatter> OutputFormatterTable[] = {
    {kPlain, kYCbCr, kUChar,      kOutput<CBaseDCTOutputFormatter_YUV_UCHAR,
                                          COptDCTOutputFormatter_YUV_UCHAR>},
    {kPlain, kYCbCr, kUShort10_6, kOutput<CBaseDCTOutputFormatterYUV_USHORT_10_6,
                                          COptDCTOutputFormatterYUV_USHORT_10_6>},
    {kPlain, kYCbCr, kUShort2_14, kOutput<CBaseDCTOutputFormatterYUV_USHORT_2_14,
                                          COptDCTOutputFormatterYUV_USHORT_2_14>},
    {kPlain, kYCbCr, kFloat,      kOutput<CBaseDCTOutputFormatterYUV_FLOAT,
                                          COptDCTOutputFormatter_YUV_FLOAT>},
    {kPlain, kYCbCr, k10Bit2_8,   kOutput<CBaseOutputFormatter_YUV_10Bit_2_8,
                                          COptOutputFormatter_YUV_10Bit_2_8>},
    {kPlain, kYCbCr, kV210,       kOutput<CBaseDCTOutputFormatterYUV_V210,
                                          COptDCTOutputFormatterYUV_V210>},

    {kRgbBlocks, kYCbCr, kUChar,      kOutput<CBaseDCTRGBOutputFormatter_YUV_UCHAR,
                                              COptDCTRGBOutputFormatter_YUV_UCHAR>},
    {kRgbBlocks, kYCbCr, kUShort10_6, kOutput<CBaseDCTRGBOutputFormatter_YUV_USHORT_10_6,
                                              COptDCTRGBOutputFormatter_YUV_USHORT_10_6>},
    {kRgbBlocks, kYCbCr, kUShort2_14, kOutput<CBaseDCTRGBOutputFormatter_YUV_SHORT_2_14,
                                              COptDCTRGBOutputFormatter_YUV_USHORT_2_14>},
    {kRgbBlocks, kYCbCr, kFloat,      kOutput<CBaseDCTRGBOutputFormatter_YUV_FLOAT,
                                              COptDCTRGBOutputFormatter_YUV_FLOAT>},
    {kRgbBlocks, kYCbCr, k10Bit2_8,   kOutput<CBaseDCTRGBOutputFormatter_YUV_10Bit_2_8,
                                              COptDCTRGBOutputFormatter_YUV_10Bit_2_8>},
    {kRgbBlocks, kYCbCr, kV210,       kOutput<CBaseDCTRGBOutputFormatter_YUV_V210,
                                              COptDCTRGBOutputFormatter_YUV_V210>},

    {kTenBitLines, kYCbCr, kUChar,      kOutput<CBaseDCTOutputFormatter_YUV_UCHAR_10BitIn,
                                                COptDCTOutputFormatter_YUV_UCHAR_10BitIn>},
    {kTenBitLines, kYCbCr, kUShort10_6, kOutput<CBaseDCTOutputFormatterYUV_USHORT_10_6_10BitIn,
                                                COptDCTOutputFormatterYUV_USHORT_10_6_10BitIn>},
    {kTenBitLines, kYCbCr, kUShort2_14, kOutput<CBaseDCTOutputFormatterYUV_USHORT_2_14_10BitIn,
                                                COptDCTOutputFormatterYUV_USHORT_2_14_10BitIn>},
    {kTenBitLines, kYCbCr, kFloat,      kOutput<CBaseDCTOutputFormatterYUV_FLOAT_10BitIn,
                                                COptDCTOutputFormatter_YUV_FLOAT_10BitIn>},
    {kTenBitLines, kYCbCr, k10Bit2_8,   kOutput<CBaseOutputFormatter_YUV_10Bit_2_8_10BitIn,
                                                COptOutputFormatter_YUV_10Bit_2_8_10BitIn>},
    {kTenBitLines, kYCbCr, kV210,       kOutput<CBaseDCTOutputFormatterYUV_V210_10BitIn,
                                                COptDCTOutputFormatterYUV_V210_10BitIn>},

    {kReducedTenBitLines, kYCbCr, kUChar,       kOutput<CBaseDCTOutputFormatter_YUV_UCHAR,
                                                        COptDCTOutputFormatter_YUV_UCHAR>},
    {kReducedTenBitLines, kYCbCr, kUCharInWord, kOutput<CBaseDCTOutputFormatter_YUV_UCHAR_10BitIn,
                                                        COptDCTOutputFormatter_YUV_UCHAR_10BitIn>},

    {kPlain, kRgb, kUChar,      kOutput<CBaseDCTOutputFormatter_RGB_UCHAR,
                                        COptDCTOutputFormatter_RGB_UCHAR>},
    {kPlain, kRgb, kUShort10_6, kOutput<CBaseDCTOutputFormatter_RGB_USHORT_10_6,
                                        COptDCTOutputFormatter_RGB_USHORT_10_6>},
    {kPlain, kRgb, kUShort2_14, kOutput<BaseOutputFormatter_RGB_USHORT_2_14,
                                        OptOutputFormatter_RGB_USHORT_2_14>},
    {kPlain, kRgb, kShort,      kOutput<CBaseDCTOutputFormatter_RGB_SHORT,
                                        COptDCTOutputFormatter_RGB_SHORT>},

    {kTenBitLines, kRgb, kUChar,      kOutput<CBaseDCTOutputFormatter_RGB_UCHAR_10BitIn,
                                              COptDCTOutputFormatter_RGB_UCHAR_10BitIn>},
    {kTenBitLines, kRgb, kUShort10_6, kOutput<CBaseDCTOutputFormatter_RGB_USHORT_10_6_10BitIn,
                                              COptDCTOutputFormatter_RGB_USHORT_10_6_10BitIn>},
    {kTenBitLines, kRgb, kUShort2_14, kOutput<BaseOutputFormatter_RGB_USHORT_2_14_10BitIn,
                                              OptOutputFormatter_RGB_USHORT_2_14_10BitIn>},
    {kTenBitLines, kRgb, kShort,      kOutput<CBaseDCTOutputFormatter_RGB_SHORT_10BitIn,
                                              COptDCTOutputFormatter_RGB_SHORT_10BitIn>},

    {kRgbBlocks, kRgb, kUChar,      kOutput<CBaseDCTRGBOutputFormatter_RGB_UCHAR,
                                            COptDCTRGBOutputFormatter_RGB_UCHAR>},
    {kRgbBlocks, kRgb, kUShort10_6, kOutput<CBaseDCTRGBOutputFormatter_RGB_USHORT_10_6,
                                            COptDCTRGBOutputFormatter_RGB_USHORT_10_6>},
    {kRgbBlocks, kRgb, kUShort2_14, kOutput<CBaseDCTRGBOutputFormatter_RGB_USHORT_2_14,
                                            COptDCTRGBOutputFormatter_RGB_USHORT_2_14>},
    {kRgbBlocks, kRgb, kShort,      kOutput<CBaseDCTRGBOutputFormatter_RGB_SHORT,
                                            COptDCTRGBOutputFormatter_RGB_SHORT>},
};
// clang-format on

std::optional<Raster> RasterOf(DF_ColorSpace_t space) {
  // The two YCbCr spaces share one raster, so the choice between 601 and 709 is lost here and does
  // not influence which class is built.
  if (space == DF_ColorSpace_t::kRgb) return kRgb;
  if (space == DF_ColorSpace_t::kYCbCr601 || space == DF_ColorSpace_t::kYCbCr709) return kYCbCr;
  return std::nullopt;
}

// A linear search over a few dozen rows at most. Null means either that no row matches or that the
// allocation failed, and the caller cannot tell which.
template <class Base, size_t kRows>
std::unique_ptr<Base> Make(const Row<Base> (&table)[kRows], Variant variant,
                           std::optional<Raster> raster, DF_ComponentType_t type, bool portable) {
  for (const Row<Base>& row : table) {
    // An empty raster compares unequal to every row's value, so an unknown colour space falls
    // through to null without a test of its own. Keys must stay unique, because the first match
    // wins and a later duplicate would never be reached.
    if (row.variant == variant && row.raster == raster && row.type == type)
      return row.make(portable);
  }
  return nullptr;
}

}  // namespace

// Starts with the portable classes when the detection reports nothing usable, and with the SIMD
// ones otherwise.
CFormatterFactory::CFormatterFactory() : usePortable(!DetectCpuFeatures()) {}

// Replaces the detected choice: nonzero selects the portable classes, zero the SIMD ones, with no
// new look at the processor. Objects already created keep their class.
int32_t CFormatterFactory::SetUsePortable(uint32_t value) {
  usePortable = value;
  return status::kOk;
}

std::unique_ptr<CForwardDCT> CFormatterFactory::CreateFDCT8() const {
  return MakeTwin<CForwardDCT, CBaseFDCT_8Bit_FullRes_IEEE, COptFDCT_8Bit_FullRes_IEEE>(
      usePortable);
}

std::unique_ptr<CForwardDCT> CFormatterFactory::CreateFDCT10() const {
  return MakeTwin<CForwardDCT, CBaseFDCT_10Bit_FullRes_IEEE, COptFDCT_10Bit_FullRes_IEEE>(
      usePortable);
}

std::unique_ptr<CInverseDCT> CFormatterFactory::CreateIDCT8(DF_Resolution_t resolution) const {
  // Half and quarter size share one pair of classes, since those engines read the resolution again
  // from the parameters of each call. The SIMD class also settles between AVX2 and SSE2 in its own
  // constructor.
  if (resolution == DF_Resolution_t::kFull) {
    return MakeTwin<CInverseDCT, CBaseIDCT_8Bit_FullRes_IEEE, COptIDCT_8Bit_FullRes_IEEE>(
        usePortable);
  }
  return MakeTwin<CInverseDCT, CBaseIDCT_8Bit_Half_QuartRes_IEEE, COptIDCT_8Bit_Half_QuartRes_IEEE>(
      usePortable);
}

std::unique_ptr<CInverseDCT> CFormatterFactory::CreateIDCT10(DF_Resolution_t resolution) const {
  // At quarter size the twins average luma differently, so usePortable can change the picture.
  // Where one field is kept, upper entries of 112 over lower ones of 64 become 88 in the portable
  // class, but 64 in the SIMD class, which cuts to whole 8-bit samples first.
  if (resolution == DF_Resolution_t::kFull) {
    return MakeTwin<CInverseDCT, CBaseIDCT_10Bit_FullRes_IEEE, COptIDCT_10Bit_FullRes_IEEE>(
        usePortable);
  }
  return MakeTwin<CInverseDCT, CBaseIDCT_10Bit_Half_QuartRes_IEEE,
                  COptIDCT_10Bit_Half_QuartRes_IEEE>(usePortable);
}

std::unique_ptr<CDCTInputFormatter> CFormatterFactory::CreateInputFormatter(
    DF_ComponentType_t type, DF_ColorSpace_t space) const {
  // The kRgbBlocks input rows exist for RGB only, so YCbCr input gives null while rgbBlocks is
  // set.
  return Make(InputFormatterTable, rgbBlocks != 0 ? kRgbBlocks : kPlain, RasterOf(space), type,
              usePortable);
}

std::unique_ptr<CDCTOutputFormatter> CFormatterFactory::CreateOutputFormatter(
    DF_ComponentType_t type, DF_Resolution_t resolution, uint32_t tenBitInput,
    DF_ColorSpace_t space) const {
  const bool blocks = rgbBlocks != 0;
  const bool tenBitLines = tenBitInput != 0;
  // RGB blocks take precedence: with rgbBlocks set, tenBitInput and resolution have no effect.
  // Ten-bit input at half size otherwise selects kReducedTenBitLines, which has no RGB rows, so
  // kRgb gives null there.
  if (blocks || (tenBitLines && resolution != DF_Resolution_t::kFull)) {
    // These two take every colour space but RGB for YCbCr.
    return Make(OutputFormatterTable, blocks ? kRgbBlocks : kReducedTenBitLines,
                RasterOf(space).value_or(kYCbCr), type, usePortable);
  }
  // Eight-bit input at half or quarter size comes here too and gets the same classes as at full
  // size. Unlike the branch above, an unknown colour space gives null.
  return Make(OutputFormatterTable, tenBitLines ? kTenBitLines : kPlain, RasterOf(space), type,
              usePortable);
}

std::unique_ptr<CResampler> CFormatterFactory::CreateResampler(int32_t quality) const {
  // Any other value, even an unknown one, gets the draft resampler and is not reported as an
  // error.
  if (quality == kQualityResampler) {
    return MakeTwin<CResampler, CBaseQualityPolyLine, COptQualityPolyLine>(usePortable);
  }
  return MakeTwin<CResampler, CBaseDraftPolyLine, COptiDraftPolyLine>(usePortable);
}

}  // namespace imx
