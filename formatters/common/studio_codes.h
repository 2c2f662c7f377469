// Studio codes of 8, 10 and 16 bits. A deeper code is the 8-bit one with fraction bits below it.
//
// The steps between them are objects, so that one name can be mapped over a pixel pair or lanes.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engines/lanes.h"

namespace imx {

// A decoded block sample as a 16-bit code.
struct BlockSampleToCode16 {
  constexpr int32_t operator()(int32_t sample) const { return static_cast<uint16_t>(sample << 2); }
  IMX_INLINE U16x8 operator()(U16x8 samples) const { return samples << 2; }
};
inline constexpr BlockSampleToCode16 Code16;

// Keeps a code off the 8-bit levels 0 and 255, which are reserved for timing signals.
template <int kBits>
struct LegalRange {
  static constexpr int32_t kLowest = 1 << (kBits - 8);
  static constexpr int32_t kHighest = (255 << (kBits - 8)) - 1;

  constexpr int32_t operator()(int32_t code) const { return std::clamp(code, kLowest, kHighest); }

  // Lanes of less than 16 bits count as signed: SSE2 limits those in fewer steps.
  IMX_INLINE U16x8 operator()(U16x8 codes) const {
    if constexpr (kBits == 16) {
      return Clamp(codes, kLowest, kHighest);
    } else {
      return As<uint16_t>(Clamp(As<int16_t>(codes), kLowest, kHighest));
    }
  }
};
inline constexpr LegalRange<8> LegalCode8;
inline constexpr LegalRange<10> LegalCode10;
inline constexpr LegalRange<16> LegalCode16;

}  // namespace imx
