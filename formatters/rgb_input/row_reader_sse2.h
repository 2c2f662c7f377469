// Sixteen RGB pixels to 4:2:2 YCbCr; a row reader for ReadMacroblocks and ReadLines.
//
// A pixel keeps one 32-bit lane throughout, so the matrix is two multiply-adds a sample and the
// component order only permutes the weights. The components are centred on zero to fit the signed
// multiply, which takes 32768 from luma and nothing from chroma: all three results come out
// centred.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "formatters/common/macroblock_reader.h"
#include "formatters/common/rgb_to_ycbcr.h"
#include "formatters/rgb_input/format.h"

namespace imx {

// From a 16-bit code to the depth of the samples.
enum class Scaling {
  kPlain,
  kBy255,  // x 255 / 256 first
};

template <class Format, Scaling kScaling = Scaling::kPlain>
class RgbLaneReader {
 public:
  static size_t RowBytes(size_t width) { return width * kPixelBytes; }

  RgbLaneReader(const CDCTInputFormatter& formatter, const ReadCall& call,
                const SampleLimits& sampleLimits)
      : rows(formatter, call, kPixelBytes),
        limits(sampleLimits),
        tentFilter(formatter.FiltersChroma()) {
    const RgbToYCbCrMatrix& matrix = RgbToYCbCrMatrixTable[formatter.UsesBt601()];
    const bool alphaFirst = formatter.componentOrder == DF_ColorComponentOrder_t::kArgb;
    lumaWeights = Arrange(matrix.luma, alphaFirst);
    cbWeights = Arrange(matrix.cb, alphaFirst);
    crWeights = Arrange(matrix.cr, alphaFirst);
  }

  IMX_INLINE void Read(const RowPlace& place, const BlockRow& out) const {
    const uint8_t* pixels = rows[place];
    std::array<uint8_t, kMacroblockSize * kPixelBytes> shortRun;
    if (place.pixels < kMacroblockSize) {
      shortRun = {};
      std::memcpy(shortRun.data(), pixels, place.pixels * kPixelBytes);
      pixels = shortRun.data();
    }
    out.Put(limits.Limit(Convert(LoadEight(pixels), LoadEight(pixels + 8 * kPixelBytes))));
  }

 private:
  static constexpr size_t kPixelBytes = 4 * sizeof(typename Format::Component);
  static constexpr bool kBytes = kPixelBytes == 4;

  // Four pixels, or their weights: two components in each lane of `a` and two in that of `b`. Of
  // bytes `a` has components 0 and 2, of words 0 and 1.
  struct Four {
    I16x8 a;
    I16x8 b;
  };
  struct Eight {
    Four even;
    Four odd;
  };

  static Four Arrange(const RgbWeights& weights, bool alphaFirst) {
    const auto [red, green, blue] = weights;
    const auto pairs = [](int16_t w0, int16_t w1, int16_t w2, int16_t w3) {
      return kBytes ? Four{BroadcastPair(w0, w2), BroadcastPair(w1, w3)}
                    : Four{BroadcastPair(w0, w1), BroadcastPair(w2, w3)};
    };
    return alphaFirst ? pairs(0, red, green, blue) : pairs(blue, green, red, 0);
  }

  IMX_INLINE static Eight LoadEight(const uint8_t* pixels) {
    const auto load = [pixels](size_t i) { return Load<U32x4>(pixels + sizeof(U32x4) * i); };
    if constexpr (kBytes) {
      const auto split = [](U32x4 four) {
        const U16x8 centred = As<uint16_t>(four) ^ 0x8080;
        return Four{As<int16_t>(centred << 8), As<int16_t>(centred & 0xFF00)};
      };
      return {split(__builtin_shufflevector(load(0), load(1), 0, 2, 4, 6)),
              split(__builtin_shufflevector(load(0), load(1), 1, 3, 5, 7))};
    } else {
      const auto centre = [](U32x4 pairs) {
        return As<int16_t>(Format::Words(As<uint16_t>(pairs)) ^ 0x8000);
      };
      const auto split = [&](U32x4 first, U32x4 second) {
        return Four{centre(__builtin_shufflevector(first, second, 0, 1, 4, 5)),
                    centre(__builtin_shufflevector(first, second, 2, 3, 6, 7))};
      };
      return {split(InterleaveLow(load(0), load(1)), InterleaveLow(load(2), load(3))),
              split(InterleaveHigh(load(0), load(1)), InterleaveHigh(load(2), load(3)))};
    }
  }

  // 16-bit codes less 32768, in Q14. Saturated colours take chroma a little beyond 16 bits.
  IMX_INLINE static I32x4 Weigh(const Four& pixels, const Four& weights) {
    return MulAddPairs(pixels.a, weights.a) + MulAddPairs(pixels.b, weights.b);
  }

  // Samples from such codes, which become whole as (code + kRounding) >> kFractionBits.
  template <int kFractionBits = 14, int kRounding = 8192>
  IMX_INLINE U16x8 Reduce(I32x4 first, I32x4 second) const {
    const auto reduce = [depth = limits.bitDepth](I32x4 codes) {
      if constexpr (kScaling == Scaling::kBy255) {
        const I32x4 wide = (((codes + kRounding) >> kFractionBits) + 32768) * (1 << (depth - 8));
        return (wide - (wide >> 8) + 128) >> 8;
      } else {
        // Both roundings in one sum and one shift.
        const int32_t offset = ((32768 + (32768 >> depth)) << kFractionBits) + kRounding;
        return (codes + offset) >> (kFractionBits + 16 - depth);
      }
    };
    return As<uint16_t>(PackSigned(reduce(first), reduce(second)));
  }

  IMX_INLINE U16x8 Chroma(const Eight& left, const Eight& right, const Four& weights) const {
    if (!tentFilter) return Reduce(Weigh(left.even, weights), Weigh(right.even, weights));

    // [1 2 1] / 4 over whole codes, with pixel 0 as its own left neighbour.
    const auto codes = [&](const Four& pixels) { return (Weigh(pixels, weights) + 8192) >> 14; };
    const I32x4 leftEven = codes(left.even), rightEven = codes(right.even);
    const I32x4 leftOdd = codes(left.odd), rightOdd = codes(right.odd);
    const I32x4 beforeLeft = ShiftLanesUp<1>(leftOdd) | (leftEven & I32x4{-1, 0, 0, 0});
    const I32x4 beforeRight = ShiftLanesUp<1>(rightOdd) | ShiftLanesDown<3>(leftOdd);
    return Reduce<2, 0>(beforeLeft + 2 * leftEven + leftOdd,
                        beforeRight + 2 * rightEven + rightOdd);
  }

  IMX_INLINE PixelLanes Convert(const Eight& left, const Eight& right) const {
    const U16x8 even = Reduce(Weigh(left.even, lumaWeights), Weigh(right.even, lumaWeights));
    const U16x8 odd = Reduce(Weigh(left.odd, lumaWeights), Weigh(right.odd, lumaWeights));
    return {InterleaveLow(even, odd), InterleaveHigh(even, odd), Chroma(left, right, cbWeights),
            Chroma(left, right, crWeights)};
  }

  RgbSourceRows rows;
  SampleLimits limits;
  bool tentFilter;
  Four lumaWeights;
  Four cbWeights;
  Four crWeights;
};

}  // namespace imx
