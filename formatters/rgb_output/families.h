// What tells the four RGB rasters apart in portable code: the sample type, and how a component
// level of 8 or 10 bits, or a sample of an RGB block (8 bits x 64), becomes a sample. Levels may
// lie outside their range.
#pragma once

#include <algorithm>
#include <cstdint>

#include "formatters/common/words_2_14.h"

namespace imx {

// The factor that takes 255 to 65535.
inline constexpr uint16_t kByteToFullWord = 257;

struct RgbUCharTarget {
  using Sample = uint8_t;
  static constexpr Sample kOpaque = 255;

  static constexpr Sample From8Bits(int32_t level) { return std::clamp(level, 0, 255); }
  static constexpr Sample From10Bits(int32_t level) { return std::clamp((level + 2) >> 2, 1, 255); }
  static constexpr Sample FromBlock(uint16_t sample) { return From10Bits((sample + 8) >> 4); }
};

// The level in the top bits of a word.
struct RgbUShort10_6Target {
  using Sample = uint16_t;
  static constexpr Sample kOpaque = 0xFFFF;

  static constexpr Sample From8Bits(int32_t level) { return std::clamp(level, 0, 255) << 8; }
  static constexpr Sample From10Bits(int32_t level) { return std::clamp(level, 0, 1023) << 6; }
  static constexpr Sample FromBlock(uint16_t sample) { return (sample + 8) >> 4 << 6; }
};

// The same, except that RGB blocks are stretched to the full range of a word.
struct RgbShortTarget : RgbUShort10_6Target {
  static constexpr uint16_t kLargestBlockSample = 255 * 64;

  static constexpr Sample FromBlock(uint16_t sample) {
    const int32_t limited = std::min(sample, kLargestBlockSample);
    return 4 * limited + (limited >> 6);
  }
};

// Signed words on which video black is 0 and video white 16384.
struct RgbUShort2_14Target {
  using Sample = uint16_t;
  static constexpr Sample kOpaque = 16384;

  static constexpr Sample From8Bits(int32_t level) {
    return kLumaWord(RgbUShort10_6Target::From8Bits(level));
  }
  static constexpr Sample From10Bits(int32_t level) {
    return kLumaWord(RgbUShort10_6Target::From10Bits(level));
  }
  static constexpr Sample FromBlock(uint16_t sample) {
    return kLumaWord(RgbUShort10_6Target::FromBlock(sample));
  }
};

}  // namespace imx
