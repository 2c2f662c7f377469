// YCbCr to RGB sixteen pixels at a time: the arithmetic that all SIMD writers and packers share.
//
// Samples arrive on a 16-bit scale. Each component is one 32-bit sum, luma plus a chroma term plus
// a half, that is rounded to a 16-bit level; a family (families_sse2.h) makes its sample of that.
//
// V is a vector of unsigned words: U16x8, which takes the sixteen pixels in two turns, or the
// 32-byte one with eight in each half.
#pragma once

#include <array>
#include <cstdint>

#include "engines/lanes.h"
#include "engines/pixels.h"
#include "formatters/rgb_output/colour_matrices.h"

namespace imx {

// What chroma adds to red and blue, and takes from green, in four pixels a half.
template <class V = U16x8>
struct TermLanes {
  Vector<int32_t, sizeof(V)> red;
  Vector<int32_t, sizeof(V)> green;
  Vector<int32_t, sizeof(V)> blue;
};

// Pixels 0 to 7, and 8 to 15.
template <class V>
using RgbGroupOf = std::array<RgbLanesOf<V>, 2 / kHalves<V>>;
using RgbGroup = RgbGroupOf<U16x8>;

template <class V = U16x8>
class MatrixLanes {
 public:
  IMX_INLINE explicit MatrixLanes(const YCbCrToRgbMatrix& matrix)
      : red(BroadcastPair<Factors>(0, matrix.crToRed)),
        green(BroadcastPair<Factors>(matrix.cbToGreen, matrix.crToGreen)),
        blue(BroadcastPair<Factors>(matrix.cbToBlue, 0)) {}

  // For Cb, Cr pairs around 32768.
  IMX_INLINE TermLanes<V> Terms(Vector<uint32_t, sizeof(V)> pairs) const {
    const Factors centred = As<int16_t>(As<uint16_t>(pairs) ^ 0x8000);
    return {MulAddPairs(centred, red), MulAddPairs(centred, green), MulAddPairs(centred, blue)};
  }

 private:
  using Factors = Vector<int16_t, sizeof(V)>;

  Factors red;
  Factors green;
  Factors blue;
};

// Eight pixels a half, from terms with kBits fraction bits.
template <class Family, int kBits, class V>
IMX_INLINE RgbLanesOf<V> AddTerms(V luma, const TermLanes<V>& first, const TermLanes<V>& second) {
  using Sums = Vector<int32_t, sizeof(V)>;

  // For bytes the bias is the half that rounds a 16-bit level to 8 bits. For words it centres the
  // level on zero, so that the signed pack limits it to 16 bits.
  constexpr bool kBytes = sizeof(typename Family::Sample) == 1;
  constexpr int32_t kBias = kBytes ? 128 : -32768;

  // ((luma + bias) << kBits) + half, put together from its two words.
  const V low = luma << kBits | uint16_t{1 << (kBits - 1)};
  const V high = (luma >> (16 - kBits)) + static_cast<uint16_t>(kBias >> (16 - kBits));
  const Sums left = As<int32_t>(InterleaveLow(low, high));
  const Sums right = As<int32_t>(InterleaveHigh(low, high));

  const auto finish = [](Sums a, Sums b) {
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
template <class Family, class V = U16x8, class Matrix>
IMX_INLINE RgbGroupOf<V> YCbCrToRgb16x16(const PixelLanes& pixels, const Matrix& matrix) {
  using Pairs = Vector<uint32_t, sizeof(V)>;
  const auto convert = [&](V luma, Pairs own, Pairs next) {
    const Pairs mean = As<uint32_t>(Average(As<uint16_t>(own), As<uint16_t>(next)));
    return AddTerms<Family, kRgbMatrixBits>(luma, matrix.Terms(InterleaveLow(own, mean)),
                                            matrix.Terms(InterleaveHigh(own, mean)));
  };
  const U32x4 left = As<uint32_t>(InterleaveLow(pixels.cb, pixels.cr));
  const U32x4 right = As<uint32_t>(InterleaveHigh(pixels.cb, pixels.cr));
  if constexpr (kHalves<V> == 1) {
    return {convert(pixels.left, left, ShiftLanesDown<1>(left) | ShiftLanesUp<3>(right)),
            convert(pixels.right, right, __builtin_shufflevector(right, right, 1, 2, 3, 3))};
  } else {
    const auto own = JoinHalves<Pairs>(left, right);
    return {convert(JoinHalves<V>(pixels.left, pixels.right), own,
                    __builtin_shufflevector(own, own, 1, 2, 3, 4, 5, 6, 7, 7))};
  }
}

// Stores the pixels a[0] b[0] c[0] d[0], a[1] b[1] c[1] d[1] and so on, of one vector of a group.
template <class Sample, class V>
IMX_INLINE void StoreInterleaved(uint8_t* group, size_t index, V a, V b, V c, V d) {
  constexpr size_t kHalfBytes = 8 * 4 * sizeof(Sample);
  const auto store = [&](size_t offset, auto front, auto back) {
    uint8_t* const address = group + index * kHalfBytes + offset;
    StoreHalves(address, address + kHalfBytes, InterleaveLow(front, back));
    StoreHalves(address + 16, address + 16 + kHalfBytes, InterleaveHigh(front, back));
  };
  if constexpr (sizeof(Sample) == 1) {
    const auto ac = PackUnsigned(As<int16_t>(a), As<int16_t>(c));
    const auto bd = PackUnsigned(As<int16_t>(b), As<int16_t>(d));
    store(0, As<uint16_t>(InterleaveLow(ac, bd)), As<uint16_t>(InterleaveHigh(ac, bd)));
  } else {
    store(0, As<uint32_t>(InterleaveLow(a, b)), As<uint32_t>(InterleaveLow(c, d)));
    store(32, As<uint32_t>(InterleaveHigh(a, b)), As<uint32_t>(InterleaveHigh(c, d)));
  }
}

template <class Sample, class V>
IMX_INLINE void InterleaveARGB16(uint8_t* destination, const RgbGroupOf<V>& group, V alpha) {
  for (size_t i = 0; i < group.size(); ++i) {
    StoreInterleaved<Sample>(destination, i, alpha, group[i].red, group[i].green, group[i].blue);
  }
}

template <class Sample, class V>
IMX_INLINE void InterleaveBGRA16(uint8_t* destination, const RgbGroupOf<V>& group, V alpha) {
  for (size_t i = 0; i < group.size(); ++i) {
    StoreInterleaved<Sample>(destination, i, group[i].blue, group[i].green, group[i].red, alpha);
  }
}

// Stores sixteen opaque pixels as A R G B, or else as B G R A.
template <class Family, class V = U16x8>
IMX_INLINE void StoreGroup(uint8_t* destination, const RgbGroupOf<V>& group, bool alphaFirst) {
  const V alpha = Broadcast<V>(Family::kOpaque);
  if (alphaFirst) {
    InterleaveARGB16<typename Family::Sample>(destination, group, alpha);
  } else {
    InterleaveBGRA16<typename Family::Sample>(destination, group, alpha);
  }
}

}  // namespace imx
