// From 16-bit codes to signed 2.14 words, on which luma and the components of RGB run from 0
// (black) to 16384 (white), and chroma from -8192 to 8192.
#pragma once

#include <cstdint>

#include "engines/lanes.h"

namespace imx {

// (code x factor - offset) >> shift.
class CodeToWord {
 public:
  consteval CodeToWord(int64_t codeFactor, int64_t codeOffset, int sumShift)
      : factor(codeFactor), offset(codeOffset), shift(sumShift), laneFactor(factor << 17 >> shift) {
    // Scaled until its shift is 16, the sum is (half the code) x laneFactor - scaledOffset. Adding
    // `lead` to the half raises the offset by lead x laneFactor, and some lead brings it so near a
    // multiple of 65536 that no product can tell the difference.
    const int64_t productStep = laneFactor & -laneFactor;
    int64_t scaledOffset = offset << 16 >> shift;
    for (; (-scaledOffset & 0xFFFF) >= productStep; scaledOffset += laneFactor) ++lead;
    laneOffset = (scaledOffset + 0xFFFF) >> 16;
  }

  constexpr int32_t operator()(int32_t code) const { return (code * factor - offset) >> shift; }

  // Drops the code's lowest bit.
  template <UnsignedWords V>
  IMX_INLINE V operator()(V codes) const {
    return MulHigh((codes >> 1) + lead, Broadcast<V>(laneFactor)) - laneOffset;
  }

 private:
  int64_t factor;
  int64_t offset;
  int shift;
  uint16_t laneFactor;
  uint16_t laneOffset = 0;
  uint16_t lead = 0;  // below 32768 for both conversions, so the sum fits a lane
};

inline constexpr CodeToWord kLumaWord{1197, 4900743, 12};
inline constexpr CodeToWord kChromaWord{37449, 1227067392, 17};

inline void Luma10_6To2_14(uint16_t code, int16_t* word) { *word = kLumaWord(code); }
inline void Chroma10_6To2_14(uint16_t code, int16_t* word) { *word = kChromaWord(code); }

}  // namespace imx
