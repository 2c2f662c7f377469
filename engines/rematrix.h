// Re-matrixing between BT.601 and BT.709 YCbCr: the arithmetic for one pixel pair, and for eight.
//
// Each component gains a correction that depends on chroma alone. The weights are the entries of
// the target's forward matrix times the source's inverse, less the identity, for studio range.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engines/lanes.h"
#include "engines/pixels.h"
#include "platform/raster_enums.h"

namespace imx {

class Rematrix {
 public:
  // The bits of a word that Convert may be given.
  static constexpr uint16_t kSampleMask = 0x0FFF;

  // A colour space that is not YCbCr leaves the samples as they are, but for the clamp.
  constexpr explicit Rematrix(DF_ColorSpace_t target) {
    if (target == DF_ColorSpace_t::kYCbCr709) {
      luma = {15145, 27255};
      cb = {4886, 30046};
      cr = {19674, 6639};
      sign = 1;
    } else if (target == DF_ColorSpace_t::kYCbCr601) {
      luma = {13017, 25126};
      cb = {2660, 29007};
      cr = {18993, 4352};
      sign = -1;
    }
  }

  // Samples of up to 12 bits in, kBits out.
  template <int kBits>
  constexpr PixelPair Convert(PixelPair pair) const {
    constexpr int32_t kCentre = 1 << (kBits - 1);
    const auto correction = [&](Weights weights, int shift) {
      const int32_t sum = weights.ofCb * (pair.cb - kCentre) + weights.ofCr * (pair.cr - kCentre);
      return sign * ((sum + (1 << (shift - 1))) >> shift);
    };
    const auto limit = [](int32_t sample) { return std::clamp(sample, 0, 2 * kCentre - 1); };
    const int32_t lumaCorrection = correction(luma, kLumaShift);
    return {limit(pair.y0 - lumaCorrection), limit(pair.y1 - lumaCorrection),
            limit(pair.cb + correction(cb, kChromaShift)),
            limit(pair.cr + correction(cr, kChromaShift))};
  }

  template <int kBits>
  IMX_INLINE PixelLanes Convert(const PixelLanes& pixels) const {
    constexpr int16_t kCentre = 1 << (kBits - 1);
    const I16x8 u = As<int16_t>(pixels.cb) - kCentre;
    const I16x8 v = As<int16_t>(pixels.cr) - kCentre;
    const auto correction = [&](Weights weights, int shift) {
      const I16x8 factors = BroadcastPair(weights.ofCb, weights.ofCr);
      const I32x4 low = MulAddPairs(InterleaveLow(u, v), factors) + (1 << (shift - 1));
      const I32x4 high = MulAddPairs(InterleaveHigh(u, v), factors) + (1 << (shift - 1));
      return PackSigned(low >> shift, high >> shift) * sign;
    };
    const auto corrected = [](U16x8 samples, I16x8 by) {
      return As<uint16_t>(Clamp(As<int16_t>(samples) + by, 0, 2 * kCentre - 1));
    };
    const I16x8 lumaCorrection = -correction(luma, kLumaShift);
    return {corrected(pixels.left, InterleaveLow(lumaCorrection, lumaCorrection)),
            corrected(pixels.right, InterleaveHigh(lumaCorrection, lumaCorrection)),
            corrected(pixels.cb, correction(cb, kChromaShift)),
            corrected(pixels.cr, correction(cr, kChromaShift))};
  }

 private:
  // Magnitudes: the sum is rounded before it gets its sign.
  struct Weights {
    int16_t ofCb = 0;
    int16_t ofCr = 0;
  };
  static constexpr int kLumaShift = 17;
  static constexpr int kChromaShift = 18;

  Weights luma;
  Weights cb;
  Weights cr;
  int16_t sign = 0;
};

}  // namespace imx
