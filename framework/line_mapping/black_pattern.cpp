/*
 * Finds the bytes that, repeated along a row, make it black. FindBlackPattern turns away colour
 * spaces and component orders it has no black for, takes two sample values from YCbCrBlack or
 * RgbBlack, and has Pack lay them out in component order. One packed 10-bit type bypasses those
 * tables and brings its own four words. The caller's pattern is written only on success.
 */
#include "framework/line_mapping/black_pattern.h"

#include <cstring>
#include <optional>

#include "platform/result_codes.h"

namespace imx {
namespace {

using enum DF_ComponentType_t;
using Order = DF_ColorComponentOrder_t;

// Black is made of two sample values: luma and chroma, or colour and alpha.
struct Levels {
  uint32_t picture;
  uint32_t other;
};

// The 16-bit codes are the 8-bit ones x 256: 16 gives 4096 and 128 gives 32768.
std::optional<Levels> YCbCrBlack(DF_ComponentType_t type) {
  switch (type) {
    case kUChar:
    case k10Bit2_8:
    case kUCharInWord: return Levels{16, 128};
    case kUShort10_6: return Levels{4096, 32768};
    case kUShort2_14:
    case kFloat: return Levels{0, 0};
    default: return std::nullopt;
  }
}

std::optional<Levels> RgbBlack(DF_ComponentType_t type, CodecOperation_t mode) {
  switch (type) {
    case kUChar:
    case k10Bit2_8: return Levels{16, 255};
    case kUCharInWord: return Levels{16, 0};
    case kUShort10_6:
    case kShort: return Levels{4096, 65535};
    // The encoder reads this type as the 8-bit code x 64, but the decoder writes black as 0.
    case kUShort2_14: return Levels{mode == CodecOperation_t::kDecode ? 0u : 1024u, 16384};
    default: return std::nullopt;
  }
}

BlackPattern Pack(const std::array<uint32_t, 4>& samples, uint32_t sampleBytes, int32_t pixels) {
  BlackPattern pattern{.pixels = pixels};
  for (const uint32_t sample : samples) {
    // Keeps the low bytes of the sample, so 4096 in two bytes becomes 00 10. Four samples of 4
    // bytes fill the 16 bytes exactly; wider ones would overrun them.
    std::memcpy(&pattern.bytes[pattern.size], &sample, sampleBytes);  // little-endian
    pattern.size += sampleBytes;
  }
  return pattern;
}

}  // namespace

uint32_t FindBlackPattern(const RasterFormat_t& raster, CodecOperation_t mode,
                          BlackPattern& pattern) {
  const Order order = raster.colorComponentOrder;
  const bool rgb = raster.colorSpace == DF_ColorSpace_t::kRgb;
  if (!rgb && !IsYCbCr(raster.colorSpace)) return CM_ERR_UNSUPPORTED_COLOR_SPACE;
  if (rgb ? !IsRgbWithAlphaOrder(order) : !IsPixelPairOrder(order)) {
    return CM_ERR_UNSUPPORTED_COMPONENT_ORDER;
  }

  if (raster.componentType == kV210 && order == Order::kUyvy) {
    // A word holds three 10-bit samples, the first in the lowest bits; 64 and 512 are 16 and 128 x
    // 4. Four words make 12 samples, or six pixels.
    constexpr uint32_t kChromaLumaChroma = 512 | 64 << 10 | 512 << 20;
    constexpr uint32_t kLumaChromaLuma = 64 | 512 << 10 | 64 << 20;
    pattern = Pack({kChromaLumaChroma, kLumaChromaLuma, kChromaLumaChroma, kLumaChromaLuma}, 4, 6);
    return CM_ERR_NONE;
  }

  const auto levels = rgb ? RgbBlack(raster.componentType, mode) : YCbCrBlack(raster.componentType);
  if (!levels) return CM_ERR_UNSUPPORTED_COMPONENT_TYPE;
  const auto [picture, other] = *levels;
  const uint32_t bytes = BytesPerSample(raster.componentType);
  switch (order) {
    case Order::kArgb: pattern = Pack({other, picture, picture, picture}, bytes, 1); break;
    case Order::kBgra: pattern = Pack({picture, picture, picture, other}, bytes, 1); break;
    case Order::kYuyv: pattern = Pack({picture, other, picture, other}, bytes, 2); break;
    // Relies on the order check above to leave only the chroma-first pair: 8-bit black becomes
    // 128, 16, 128, 16.
    default: pattern = Pack({other, picture, other, picture}, bytes, 2); break;
  }
  return CM_ERR_NONE;
}

}  // namespace imx
