// The portable conversion of two neighbouring four-component RGB pixels to YCbCr.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formatters/common/rgb_to_ycbcr.h"
#include "formatters/rgb_input/format.h"

namespace imx {

// Gives two samples each of `bitDepth` bits, unlimited: saturated colours leave the range. The
// second Cb and Cr are left alone unless `secondChroma` is set.
template <class Format>
void RgbPairToYCbCr(const void* pixels, const ComponentOffsets& offsets, int16_t* luma, int16_t* cb,
                    int16_t* cr, bool matrix601, uint8_t bitDepth, bool secondChroma) {
  using Component = typename Format::Component;
  const RgbToYCbCrMatrix& matrix = RgbToYCbCrMatrixTable[matrix601];
  const int32_t neutral = 1 << (bitDepth - 1);
  for (size_t i = 0; i < 2; ++i) {
    const RgbPixel pixel =
        LoadRgbPixel<Component>(static_cast<const uint8_t*>(pixels) + 4 * i * sizeof(Component),
                                offsets, [&](Component v) { return Format::Level(v, bitDepth); });
    luma[i] = matrix.luma.Of(pixel);
    if (i == 0 || secondChroma) {
      cb[i] = matrix.cb.Of(pixel) + neutral;
      cr[i] = matrix.cr.Of(pixel) + neutral;
    }
  }
}

inline constexpr auto& RgbPairToYCbCr8 = RgbPairToYCbCr<RgbUCharSource>;
inline constexpr auto& RgbPairToYCbCr16 = RgbPairToYCbCr<RgbUShort10_6Source>;
inline constexpr auto& RgbPairToYCbCr2_14 = RgbPairToYCbCr<RgbUShort2_14Source>;

}  // namespace imx
