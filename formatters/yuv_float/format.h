// YUV_FLOAT: 4:2:2 YCbCr in single precision. Luma runs from 0 (black) to 1 (white), and chroma
// from -0.5 to 0.5.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "formatters/common/ycbcr_raster.h"

namespace imx {

// The line between one component's floats and its 16-bit codes.
struct FloatScale {
  // The code of the value 0, while span is the number of codes from 0 to 1. Luma black is 16 << 8
  // = 4096 and white 4096 + 56064 = 60160.
  int32_t origin;
  float span;

  // Limited before it becomes an integer; the comparisons turn NaN into 0.
  template <class Float>
  IMX_INLINE Float Unrounded(Float value) const {
    // The added half makes a later truncation round to nearest. Luma 0.5 gives 28032 + 4096.5 =
    // 32128.5, and so code 32128.
    const Float sum = value * span + (origin + 0.5f);
    const Float atLeastZero = sum > 0.0f ? sum : Float{};
    // Subtracting Float{} turns the constant into a vector when Float is one, so both arms have
    // one type.
    return atLeastZero < 65535.0f ? atLeastZero : 65535.0f - Float{};
  }

  // The limits keep the cast defined, and the result lies in 0 to 65535.
  int32_t Code(float value) const { return static_cast<int32_t>(Unrounded(value)); }
  // Nothing is limited on the way back: luma code 0 gives -4096 / 56064, about -0.073.
  float Value(int32_t code) const { return static_cast<float>(code - origin) * (1.0f / span); }
  // As YuvFloat::StoreLanes works it out.
  float EstimatedValue(int32_t code) const {
    return static_cast<float>(code - origin) * _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(span)));
  }
};

struct YuvFloat : YCbCrFormat<4> {
  static constexpr int kCodeBits = 16;
  static constexpr FloatScale kLuma{16 << 8, 219 << 8};
  static constexpr FloatScale kChroma{128 << 8, 224 << 8};

  static PixelPair LoadPair(const SourceRow& row, size_t x) {
    const auto [y0, y1, cb, cr] = LoadPackedPair<float>(row, x);
    return {kLuma.Code(y0), kLuma.Code(y1), kChroma.Code(cb), kChroma.Code(cr)};
  }

  static void StorePair(const TargetRow& row, size_t x, PixelPair pair) {
    StorePackedPair(row, x, kLuma.Value(pair.y0), kLuma.Value(pair.y1), kChroma.Value(pair.cb),
                    kChroma.Value(pair.cr));
  }

  // Rounds to the nearest integer where LoadPair truncates.
  IMX_INLINE static PixelLanes LoadLanes(const SourceRow& row, size_t x) {
    // The half is already in the sum, so rounding here can go one higher: 4096.6 becomes 4097, but
    // 4096 in Code. The shift then leaves 10 bits, 0 to 1023.
    const auto toCodes = [](const FloatScale& scale, F32x4 values) {
      return As<int32_t>(_mm_cvtps_epi32(scale.Unrounded(values))) >> 6;
    };
    std::array<I32x4, 4> luma, chroma;
    // Each turn takes eight floats, which is four pixels, so four turns make the 16 pixels of one
    // PixelLanes.
    for (size_t i = 0; i < 4; ++i) {
      const auto a = Load<F32x4>(row.samples + 8 * x + 32 * i);
      const auto b = Load<F32x4>(row.samples + 8 * x + 32 * i + 16);
      const F32x4 even = __builtin_shufflevector(a, b, 0, 2, 4, 6);
      const F32x4 odd = __builtin_shufflevector(a, b, 1, 3, 5, 7);
      luma[i] = toCodes(kLuma, row.chromaFirst ? odd : even);
      chroma[i] = toCodes(kChroma, row.chromaFirst ? even : odd);
    }
    // Relies on the shift above: a signed 16-bit lane ends at 32767, which an unshifted white of
    // 60160 would exceed.
    const auto pack = [](I32x4 a, I32x4 b) { return As<uint16_t>(PackSigned(a, b)); };
    // Chroma lanes alternate Cb and Cr, so the even lanes give Cb and the odd ones Cr.
    const U16x8 leftChroma = pack(chroma[0], chroma[1]);
    const U16x8 rightChroma = pack(chroma[2], chroma[3]);
    return {pack(luma[0], luma[1]), pack(luma[2], luma[3]), EvenLanes(leftChroma, rightChroma),
            OddLanes(leftChroma, rightChroma)};
  }

  // Scales by the processor's estimate of 1 / span, which is good to 1.5 x 2^-12.
  IMX_INLINE static void StoreLanes(const TargetRow& row, size_t x, const PixelLanes& pixels) {
    const FloatScale& even = row.chromaFirst ? kChroma : kLuma;
    const FloatScale& odd = row.chromaFirst ? kLuma : kChroma;
    const I32x4 origin{even.origin, odd.origin, even.origin, odd.origin};
    const F32x4 factor = _mm_rcp_ps(F32x4{even.span, odd.span, even.span, odd.span});

    uint8_t* out = row.samples + 8 * x;
    for (const U16x8 codes : Interleave(pixels, row.chromaFirst)) {
      // Interleaving with zeros widens the codes as unsigned, so those above 32767 stay positive
      // before the origin is taken off.
      for (const U16x8 pair : {InterleaveLow(codes, U16x8{}), InterleaveHigh(codes, U16x8{})}) {
        Store(out, __builtin_convertvector(As<int32_t>(pair) - origin, F32x4) * factor);
        out += sizeof(F32x4);
      }
    }
  }
};

}  // namespace imx
