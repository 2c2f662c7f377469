// From 16-bit codes to signed 2.14 words, on which luma and the components of RGB run from 0
// (black) to 16384 (white), and chroma from -8192 to 8192.
#pragma once

#include <cstdint>

#include "engines/lanes.h"

namespace imx {

// (code x factor - offset) >> shift.
struct CodeToWord {
  int64_t factor;
  int64_t offset;
  int shift;

  constexpr int32_t operator()(int32_t code) const { return (code * factor - offset) >> shift; }

  // Drops the code's lowest bit. The same sum, scaled until the shift is 16, is the high half of
  // a product, less the high half of the offset and a borrow from the low halves.
  IMX_INLINE U16x8 operator()(U16x8 codes) const {
    const U16x8 half = codes >> 1;
    const auto scaledFactor = Broadcast<U16x8>((factor << 17) >> shift);
    const int64_t scaledOffset = (offset << 16) >> shift;
    const U16x8 borrow = As<uint16_t>(half * scaledFactor < static_cast<uint16_t>(scaledOffset));
    return MulHigh(half, scaledFactor) - static_cast<uint16_t>(scaledOffset >> 16) + borrow;
  }
};

inline constexpr CodeToWord kLumaWord{1197, 4900743, 12};
inline constexpr CodeToWord kChromaWord{37449, 1227067392, 17};

inline void Luma10_6To2_14(uint16_t code, int16_t* word) { *word = kLumaWord(code); }
inline void Chroma10_6To2_14(uint16_t code, int16_t* word) { *word = kChromaWord(code); }

}  // namespace imx
