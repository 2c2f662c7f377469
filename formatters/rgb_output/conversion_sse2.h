// YCbCr to RGB sixteen pixels at a time: the arithmetic that all SIMD writers and packers share.
//
// Samples arrive on a 16-bit scale. Each component is one 32-bit sum, luma plus a chroma term plus
// a half, that is rounded to a 16-bit level; a family (families_sse2.h) makes its sample of that.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "engines/lanes.h"
#include "engines/pixels.h"
#include "formatters/rgb_output/colour_matrices.h"

namespace imx {

// What chroma adds to red and blue, and takes from green, in four pixels.
struct TermLanes {
  I32x4 red;
  I32x4 green;
  I32x4 blue;
};

// Pixels 0 to 7, and 8 to 15.
using RgbGroup = std::array<RgbLanes, 2>;

class MatrixLanes {
 public:
  explicit MatrixLanes(const YCbCrToRgbMatrix& matrix)
      : red(BroadcastPair(0, matrix.crToRed)),
        green(BroadcastPair(matrix.cbToGreen, matrix.crToGreen)),
        blue(BroadcastPair(matrix.cbToBlue, 0)) {}

  // For four Cb, Cr pairs around 32768.
  IMX_INLINE TermLanes Terms(U32x4 pairs) const {
    const I16x8 centred = As<int16_t>(As<uint16_t>(pairs) ^ 0x8000);
    return {MulAddPairs(centred, red), MulAddPairs(centred, green), MulAddPairs(centred, blue)};
  }

 private:
  I16x8 red;
  I16x8 green;
  I16x8 blue;
};

// Eight pixels, from terms with kBits fraction bits.
template <class Family, int kBits>
IMX_INLINE RgbLanes AddTerms(U16x8 luma, const TermLanes& first, const TermLanes& second) {
  // For bytes the bias is the half that rounds a 16-bit level to 8 bits. For words it centres the
  // level on zero, so that the signed pack limits it to 16 bits.
  constexpr bool kBytes = sizeof(typename Family::Sample) == 1;
  constexpr int32_t kBias = kBytes ? 128 : -32768;

  // ((luma + bias) << kBits) + half, put together from its two words.
  const U16x8 low = luma << kBits | uint16_t{1 << (kBits - 1)};
  const U16x8 high = (luma >> (16 - kBits)) + static_cast<uint16_t>(kBias >> (16 - kBits));
  const I32x4 left = As<int32_t>(InterleaveLow(low, high));
  const I32x4 right = As<int32_t>(InterleaveHigh(low, high));

  const auto finish = [](I32x4 a, I32x4 b) {
    if constexpr (kBytes) {
      return As<uint16_t>(PackSigned(a >> (kBits + 8), b >> (kBits + 8)));
    } else {
      return Family::FromWords(As<uint16_t>(PackSigned(a >> kBits, b >> kBits)) ^ 0x8000);
    }
  };
  return {finish(left + first.red, right + second.red),
          finish(left - first.green, right - second.green),
          finish(left + first.blue, right + second.blue)};
}

// An odd pixel takes the mean of its own pair's chroma and the next pair's, and the last of the
// sixteen its own. Chroma must be even: its mean is then exact, and the term of the mean is the
// mean of the terms.
template <class Family, class Matrix>
IMX_INLINE RgbGroup YCbCrToRgb16x16(const PixelLanes& pixels, const Matrix& matrix) {
  const auto convert = [&](U16x8 luma, U32x4 own, U32x4 next) {
    const U32x4 mean = As<uint32_t>(Average(As<uint16_t>(own), As<uint16_t>(next)));
    return AddTerms<Family, kRgbMatrixBits>(luma, matrix.Terms(InterleaveLow(own, mean)),
                                            matrix.Terms(InterleaveHigh(own, mean)));
  };
  const U32x4 left = As<uint32_t>(InterleaveLow(pixels.cb, pixels.cr));
  const U32x4 right = As<uint32_t>(InterleaveHigh(pixels.cb, pixels.cr));
  return {convert(pixels.left, left, ShiftLanesDown<1>(left) | ShiftLanesUp<3>(right)),
          convert(pixels.right, right, __builtin_shufflevector(right, right, 1, 2, 3, 3))};
}

// Stores the pixels a[0] b[0] c[0] d[0], a[1] b[1] c[1] d[1] and so on: 64 bytes.
template <class V>
IMX_INLINE void StoreInterleaved(uint8_t* destination, V a, V b, V c, V d) {
  using Pair = std::conditional_t<sizeof(LaneOf<V>) == 1, uint16_t, uint32_t>;
  const auto store = [](uint8_t* address, V front, V back) {
    Store(address, InterleaveLow(As<Pair>(front), As<Pair>(back)));
    Store(address + sizeof(V), InterleaveHigh(As<Pair>(front), As<Pair>(back)));
  };
  store(destination, InterleaveLow(a, b), InterleaveLow(c, d));
  store(destination + 2 * sizeof(V), InterleaveHigh(a, b), InterleaveHigh(c, d));
}

IMX_INLINE void InterleaveARGB16(uint8_t* destination, const RgbGroup& group, U16x8 alpha) {
  const auto& [left, right] = group;
  StoreInterleaved(destination, alpha, left.red, left.green, left.blue);
  StoreInterleaved(destination + 4 * sizeof alpha, alpha, right.red, right.green, right.blue);
}

IMX_INLINE void InterleaveBGRA16(uint8_t* destination, const RgbGroup& group, U16x8 alpha) {
  const auto& [left, right] = group;
  StoreInterleaved(destination, left.blue, left.green, left.red, alpha);
  StoreInterleaved(destination + 4 * sizeof alpha, right.blue, right.green, right.red, alpha);
}

// Stores sixteen opaque pixels as A R G B, or else as B G R A.
template <class Family>
IMX_INLINE void StoreGroup(uint8_t* destination, const RgbGroup& group, bool alphaFirst) {
  const auto alpha = Broadcast<Vector<typename Family::Sample>>(Family::kOpaque);
  if constexpr (sizeof(typename Family::Sample) == 1) {
    const auto bytes = [&](U16x8 RgbLanes::*component) {
      return PackUnsigned(As<int16_t>(group[0].*component), As<int16_t>(group[1].*component));
    };
    const U8x16 red = bytes(&RgbLanes::red);
    const U8x16 green = bytes(&RgbLanes::green);
    const U8x16 blue = bytes(&RgbLanes::blue);
    if (alphaFirst) {
      StoreInterleaved(destination, alpha, red, green, blue);
    } else {
      StoreInterleaved(destination, blue, green, red, alpha);
    }
  } else if (alphaFirst) {
    InterleaveARGB16(destination, group, alpha);
  } else {
    InterleaveBGRA16(destination, group, alpha);
  }
}

}  // namespace imx
