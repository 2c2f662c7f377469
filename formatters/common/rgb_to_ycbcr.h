// RGB to YCbCr. Both are at video levels, so luma has neither gain nor offset and chroma a gain
// of 224 / 219.
#pragma once

#include <array>
#include <cstdint>

#include "engines/pixels.h"

namespace imx {

// Q14. A luma row sums to 16384 and a chroma row to 0.
struct RgbWeights {
  int16_t red;
  int16_t green;
  int16_t blue;

  // Rounded, for components of up to 16 bits.
  constexpr int32_t Of(RgbPixel pixel) const {
    return (red * pixel.red + green * pixel.green + blue * pixel.blue + 8192) >> 14;
  }

  // 16-bit components in; a 16-bit code out, limited to 0..65535, with chroma centred on 32768.
  // Centring the components makes them fit a signed multiply, and takes 32768 from luma and
  // nothing from chroma: either way the result lacks just that much.
  IMX_INLINE U16x8 Of(const RgbLanes& pixels) const {
    const auto centred = [](U16x8 v) { return As<int16_t>(v ^ 0x8000); };
    const I16x8 r = centred(pixels.red), g = centred(pixels.green), b = centred(pixels.blue);
    const I16x8 one = Broadcast<I16x8>(1);
    const auto sum = [this](I16x8 redGreen, I16x8 blueOne) {
      return (MulAddPairs(redGreen, BroadcastPair(red, green)) +
              MulAddPairs(blueOne, BroadcastPair(blue, 8192))) >>
             14;
    };
    return As<uint16_t>(PackSigned(sum(InterleaveLow(r, g), InterleaveLow(b, one)),
                                   sum(InterleaveHigh(r, g), InterleaveHigh(b, one)))) ^
           0x8000;
  }
};

struct RgbToYCbCrMatrix {
  RgbWeights luma;
  RgbWeights cb;
  RgbWeights cr;
};

// By rgbMatrix601: BT.709, then BT.601.
inline constexpr std::array<RgbToYCbCrMatrix, 2> RgbToYCbCrMatrixTable{{
    {{3483, 11718, 1183}, {-1920, -6459, 8379}, {8379, -7611, -768}},
    {{4899, 9617, 1868}, {-2828, -5551, 8379}, {8379, -7016, -1363}},
}};
inline constexpr const RgbToYCbCrMatrix& kRgbToYCbCr601 = RgbToYCbCrMatrixTable[1];

}  // namespace imx
