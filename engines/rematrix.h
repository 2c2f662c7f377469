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
      luma = Subtracted(15145, 27255, kLumaShift);
      cb = Added(4886, 30046, kChromaShift);
      cr = Added(19674, 6639, kChromaShift);
    } else if (target == DF_ColorSpace_t::kYCbCr601) {
      luma = Added(13017, 25126, kLumaShift);
      cb = Subtracted(2660, 29007, kChromaShift);
      cr = Subtracted(18993, 4352, kChromaShift);
    }
  }

  // Samples of up to 12 bits in, kBits out.
  template <int kBits>
  constexpr PixelPair Convert(PixelPair pair) const {
    constexpr int32_t kCentre = 1 << (kBits - 1);
    const auto correction = [&](Weights weights, int shift) {
      const int32_t sum = weights.ofCb * (pair.cb - kCentre) + weights.ofCr * (pair.cr - kCentre);
      return (sum + weights.rounding) >> shift;
    };
    const auto limit = [](int32_t sample) { return std::clamp(sample, 0, 2 * kCentre - 1); };
    const int32_t lumaCorrection = correction(luma, kLumaShift);
    return {limit(pair.y0 + lumaCorrection), limit(pair.y1 + lumaCorrection),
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
      const I32x4 low = MulAddPairs(InterleaveLow(u, v), factors) + weights.rounding;
      const I32x4 high = MulAddPairs(InterleaveHigh(u, v), factors) + weights.rounding;
      return PackSigned(low >> shift, high >> shift);
    };
    const auto corrected = [](U16x8 samples, I16x8 by) {
      return As<uint16_t>(Clamp(As<int16_t>(samples) + by, 0, 2 * kCentre - 1));
    };
    const I16x8 lumaCorrection = correction(luma, kLumaShift);
    return {corrected(pixels.left, InterleaveLow(lumaCorrection, lumaCorrection)),
            corrected(pixels.right, InterleaveHigh(lumaCorrection, lumaCorrection)),
            corrected(pixels.cb, correction(cb, kChromaShift)),
            corrected(pixels.cr, correction(cr, kChromaShift))};
  }

 private:
  struct Weights {
    int16_t ofCb = 0;
    int16_t ofCr = 0;
    int32_t rounding = 0;
  };

  // A correction is rounded before it gets its sign, so halves go up in one and down in the other.
  static constexpr Weights Added(int16_t ofCb, int16_t ofCr, int shift) {
    return {ofCb, ofCr, 1 << (shift - 1)};
  }
  static constexpr Weights Subtracted(int16_t ofCb, int16_t ofCr, int shift) {
    return {static_cast<int16_t>(-ofCb), static_cast<int16_t>(-ofCr), (1 << (shift - 1)) - 1};
  }

  static constexpr int kLumaShift = 17;
  static constexpr int kChromaShift = 18;

  Weights luma;
  Weights cb;
  Weights cr;
};

}  // namespace imx
