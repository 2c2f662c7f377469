// RGB to YCbCr blocks and lines, a pixel pair at a time.
#include <array>

#include "formatters/common/line_reader.h"
#include "formatters/common/macroblock_reader.h"
#include "formatters/rgb_input/format.h"
#include "formatters/rgb_input/formatters.h"
#include "formatters/rgb_input/pair_conversion.h"

namespace imx {
namespace {

// Halves the chroma of a row, pair by pair: limited first, then filtered [1 2 1] / 4.
class TentFilter {
 public:
  // The left neighbour of an even pixel is the odd pixel of the pair before; at the start of a row
  // the even pixel stands in for it. Even 100 and odd 104 at the start give (100 + 200 + 104) / 4
  // = 101, and a next pair of 108 and 108 gives (104 + 216 + 108) / 4 = 107. The quotient is cut,
  // not rounded.
  int32_t Next(int32_t even, int32_t odd, bool startsRow) {
    const int32_t sum = (startsRow ? even : left) + 2 * even + odd;
    left = odd;
    return sum / 4;
  }

 private:
  // Outlives a single Read, so the pairs of a row must come from left to right.
  int32_t left = 0;
};

// The converter is bound at compile time, and kPixelBytes has to agree with the pixels it reads: 4
// for four bytes, 8 for four 16-bit components.
template <auto& kConvertPair, size_t kPixelBytes>
class RgbPairReader {
 public:
  static size_t RowBytes(size_t width) { return width * kPixelBytes; }

  RgbPairReader(const CDCTInputFormatter& formatter, const ReadCall& call,
                const SampleLimits& sampleLimits)
      : format(formatter), rows(formatter, call, kPixelBytes), limits(sampleLimits) {}

  // Not const, because the filters carry the last odd chroma into the next call. Reads that
  // continue a row must therefore follow the one before them and have continuesRow set.
  void Read(const RowPlace& place, const BlockRow& out) {
    // An order for which OffsetsWithAlpha has no offsets is read as BGRA.
    const ComponentOffsets offsets = OffsetsWithAlpha(format.componentOrder).value_or(kBgraOffsets);
    for (size_t x = 0; x < place.pixels; x += 2) {
      std::array<int16_t, 2> y{}, cb{}, cr{};
      kConvertPair(rows[place] + x * kPixelBytes, offsets, y.data(), cb.data(), cr.data(),
                   format.UsesBt601(), limits.bitDepth, format.FiltersChroma());

      // Must run once for each pair and filter, since every filtered call replaces the stored
      // neighbour. Without filtering the chroma of the even pixel is taken alone and the filter
      // stays untouched.
      const auto halve = [&](TentFilter& filter, const std::array<int16_t, 2>& chroma) {
        const int32_t even = limits.LimitChroma(chroma[0]);
        if (!format.FiltersChroma()) return even;
        // x counts from the start of this read, not of the row, so x == 0 alone would also restart
        // the filter in the middle of a row.
        return filter.Next(even, limits.LimitChroma(chroma[1]), x == 0 && !place.continuesRow);
      };
      const PixelPair pair{limits.LimitLuma(y[0]), limits.LimitLuma(y[1]), halve(cbFilter, cb),
                           halve(crFilter, cr)};
      // Centring comes last because the limits and the filter work on uncentred values; luma and
      // chroma lose the same level.
      out.Put(x, pair.Map([this](int32_t v) { return v - limits.level; }));
    }
  }

 private:
  // Held by reference, so the formatter has to outlive the reader.
  const CDCTInputFormatter& format;
  RgbSourceRows rows;
  SampleLimits limits;
  // One filter for each chroma component, as each has its own left neighbour.
  TentFilter cbFilter;
  TentFilter crFilter;
};

using Reader8 = RgbPairReader<RgbPairToYCbCr8, 4>;
using Reader16 = RgbPairReader<RgbPairToYCbCr16, 8>;
using Reader2_14 = RgbPairReader<RgbPairToYCbCr2_14, 8>;

// The size of a pixel is kept before any refusal but these two.
template <class Reader>
int32_t ReadRgb(CDCTInputFormatter& formatter, const ReadCall& call,
                const ReaderRules& rules = {}) {
  if (const int32_t result = CheckCall(formatter, call)) return result;
  // Four whatever the component order, in line with the 4-byte and 8-byte pixels of the readers
  // above.
  formatter.samplesPerPixel = 4;
  return ReadMacroblocks<Reader>(formatter, call, rules);
}

}  // namespace

int32_t CBaseDCTInputFormatter_RGB_UCHAR::ReadMacroblock(const void* source, int16_t* blocks,
                                                         uintptr_t /*reserved*/, uint32_t count,
                                                         const MacroblockParams_t* params) {
  return ReadRgb<Reader8>(*this, {source, blocks, count, params});
}

// Goes straight to ReadLines with default rules, not through ReadRgb and its setting of
// samplesPerPixel.
int32_t CBaseDCTInputFormatter_RGB_UCHAR::UnpackLines(const void* source, void* planes,
                                                      uint32_t firstLine, uint32_t endLine,
                                                      const MacroblockParams_t* params) {
  return ReadLines<Reader8>(*this, {source, planes, firstLine, endLine, params}, {});
}

int32_t CBaseDCTInputFormatter_RGB_SHORT::ReadMacroblock(const void* source, int16_t* blocks,
                                                         uintptr_t /*reserved*/, uint32_t count,
                                                         const MacroblockParams_t* params) {
  return ReadRgb<Reader16>(*this, {source, blocks, count, params});
}

int32_t CBaseDCTInputFormatter_RGB_SHORT::UnpackLines(const void* source, void* planes,
                                                      uint32_t firstLine, uint32_t endLine,
                                                      const MacroblockParams_t* params) {
  return ReadLines<Reader16>(*this, {source, planes, firstLine, endLine, params}, {});
}

// Pixels are 8 bytes as for Reader16, but the codes need a converter of their own.
int32_t CBaseDCTInputFormatter_RGB_USHORT_2_14::ReadMacroblock(const void* source, int16_t* blocks,
                                                               uintptr_t /*reserved*/,
                                                               uint32_t count,
                                                               const MacroblockParams_t* params) {
  return ReadRgb<Reader2_14>(*this, {source, blocks, count, params});
}

int32_t CBaseDCTInputFormatter_RGB_USHORT_2_14::UnpackLines(const void* source, void* planes,
                                                            uint32_t firstLine, uint32_t endLine,
                                                            const MacroblockParams_t* params) {
  return ReadLines<Reader2_14>(*this, {source, planes, firstLine, endLine, params}, {});
}

// Shares Reader16 with RGB_SHORT, so both formats convert their codes alike. The difference is
// honoursOption, which is switched off here but not in UnpackLines below.
int32_t CBaseDCTInputFormatter_RGB_USHORT_10_6::ReadMacroblock(const void* source, int16_t* blocks,
                                                               uintptr_t /*reserved*/,
                                                               uint32_t count,
                                                               const MacroblockParams_t* params) {
  return ReadRgb<Reader16>(*this, {source, blocks, count, params}, {.honoursOption = false});
}

int32_t CBaseDCTInputFormatter_RGB_USHORT_10_6::UnpackLines(const void* source, void* planes,
                                                            uint32_t firstLine, uint32_t endLine,
                                                            const MacroblockParams_t* params) {
  return ReadLines<Reader16>(*this, {source, planes, firstLine, endLine, params}, {});
}

}  // namespace imx
