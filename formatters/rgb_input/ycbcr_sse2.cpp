// RGB to YCbCr blocks and lines, sixteen pixels at a time.
#include "formatters/common/line_reader.h"
#include "formatters/common/macroblock_reader.h"
#include "formatters/rgb_input/format.h"
#include "formatters/rgb_input/formatters.h"
#include "formatters/rgb_input/row_reader_sse2.h"

namespace imx {
namespace {

// Picks the lane reader with plain scaling for the format and hands the walk to ReadMacroblocks.
// anyBitDepth is off here, while the portable readers leave it at its default.
template <class Format>
int32_t ReadRgb(CDCTInputFormatter& formatter, const ReadCall& call, bool honoursOption = true) {
  // The padding depends on the width of a component: byte formats use one rule, all 16-bit formats
  // the other.
  constexpr PadRule kPad = sizeof(typename Format::Component) == 1 ? PadRule::kHalfTheRows411
                                                                   : PadRule::kShortSecondHalf411;
  // Set before anything is checked, so it holds even if ReadMacroblocks refuses the call. The
  // portable ReadRgb runs CheckCall first.
  formatter.samplesPerPixel = 4;
  return ReadMacroblocks<RgbLaneReader<Format>>(
      formatter, call, {.pad = kPad, .anyBitDepth = false, .honoursOption = honoursOption});
}

// Byte lines of RGB_UCHAR average their chroma at 8 bits, all others at 10.
constexpr LineRules RgbLineRules(FieldPlaneRule fieldPlanes, int meanBits = 10) {
  // Only the treatment of field planes and the depth of the chroma mean differ between formats;
  // the other rules are common to all the line readers below.
  return {.simd = true,
          .plainBytes = true,
          .meanBits = meanBits,
          .framesPairNeighbours = true,
          .fieldPlanes = fieldPlanes};
}

}  // namespace

int32_t COptDCTInputFormatter_RGB_UCHAR::ReadMacroblock(const void* source, int16_t* blocks,
                                                        uintptr_t /*reserved*/, uint32_t count,
                                                        const MacroblockParams_t* params) {
  return ReadRgb<RgbUCharSource>(*this, {source, blocks, count, params});
}

// The one caller that passes 8 for meanBits. The reader keeps plain scaling, as do the macroblocks
// of this format.
int32_t COptDCTInputFormatter_RGB_UCHAR::UnpackLines(const void* source, void* planes,
                                                     uint32_t firstLine, uint32_t endLine,
                                                     const MacroblockParams_t* params) {
  return ReadLines<RgbLaneReader<RgbUCharSource>>(*this,
                                                  {source, planes, firstLine, endLine, params},
                                                  RgbLineRules(FieldPlaneRule::kFirstField, 8));
}

int32_t COptDCTInputFormatter_RGB_SHORT::ReadMacroblock(const void* source, int16_t* blocks,
                                                        uintptr_t /*reserved*/, uint32_t count,
                                                        const MacroblockParams_t* params) {
  return ReadRgb<RgbShortSource>(*this, {source, blocks, count, params});
}

// The scaling is a template parameter, so the sample size is tested once for the call and picks
// one of two readers, with no test for each pixel. Both use the same line rules.
int32_t COptDCTInputFormatter_RGB_SHORT::UnpackLines(const void* source, void* planes,
                                                     uint32_t firstLine, uint32_t endLine,
                                                     const MacroblockParams_t* params) {
  const LineCall call{source, planes, firstLine, endLine, params};
  constexpr LineRules kRules = RgbLineRules(FieldPlaneRule::kFirstFieldChroma);
  // Byte lines take 255 / 256 of the code first. At a depth of 8, a code of 60000 becomes (60000 -
  // 234 + 128) >> 8 = 233, where plain scaling gives (60000 + 128) >> 8 = 234.
  if (lineSampleSize == LineSampleSize::kByte) {
    return ReadLines<RgbLaneReader<RgbShortSource, Scaling::kBy255>>(*this, call, kRules);
  }
  return ReadLines<RgbLaneReader<RgbShortSource>>(*this, call, kRules);
}

int32_t COptDCTInputFormatter_RGB_USHORT_2_14::ReadMacroblock(const void* source, int16_t* blocks,
                                                              uintptr_t /*reserved*/,
                                                              uint32_t count,
                                                              const MacroblockParams_t* params) {
  return ReadRgb<RgbUShort2_14Source>(*this, {source, blocks, count, params});
}

// Scales by 255 / 256 for every line sample size, unlike RGB_SHORT, which does so for bytes alone.
// ReadMacroblock of this format uses plain scaling, so the two paths can differ by a step for the
// same pixel.
int32_t COptDCTInputFormatter_RGB_USHORT_2_14::UnpackLines(const void* source, void* planes,
                                                           uint32_t firstLine, uint32_t endLine,
                                                           const MacroblockParams_t* params) {
  return ReadLines<RgbLaneReader<RgbUShort2_14Source, Scaling::kBy255>>(
      *this, {source, planes, firstLine, endLine, params},
      RgbLineRules(FieldPlaneRule::kFirstField));
}

// Passes false for honoursOption, as the portable reader of this format does; the other formats
// here keep the default of true.
int32_t COptDCTInputFormatter_RGB_USHORT_10_6::ReadMacroblock(const void* source, int16_t* blocks,
                                                              uintptr_t /*reserved*/,
                                                              uint32_t count,
                                                              const MacroblockParams_t* params) {
  return ReadRgb<RgbUShort10_6Source>(*this, {source, blocks, count, params},
                                      /*honoursOption=*/false);
}

// Plain scaling serves every line sample size here, so no choice is made as in RGB_SHORT, though
// the field plane rule is the same.
int32_t COptDCTInputFormatter_RGB_USHORT_10_6::UnpackLines(const void* source, void* planes,
                                                           uint32_t firstLine, uint32_t endLine,
                                                           const MacroblockParams_t* params) {
  return ReadLines<RgbLaneReader<RgbUShort10_6Source>>(
      *this, {source, planes, firstLine, endLine, params},
      RgbLineRules(FieldPlaneRule::kFirstFieldChroma));
}

}  // namespace imx
