// The ways in which an RGB pixel lies in a raster.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/raster_enums.h"

namespace imx {

// Counted in components from the start of the pixel.
struct ComponentOffsets {
  static constexpr int8_t kAbsent = -1;

  constexpr bool HasAlpha() const { return alpha != kAbsent; }
  constexpr uint8_t Components() const { return HasAlpha() ? 4 : 3; }

  bool operator==(const ComponentOffsets&) const = default;

  int8_t alpha;
  int8_t red;
  int8_t green;
  int8_t blue;
};

inline constexpr ComponentOffsets kArgbOffsets{0, 1, 2, 3};
inline constexpr ComponentOffsets kBgraOffsets{3, 2, 1, 0};
inline constexpr ComponentOffsets kRgbOffsets{ComponentOffsets::kAbsent, 0, 1, 2};
inline constexpr ComponentOffsets kBgrOffsets{ComponentOffsets::kAbsent, 2, 1, 0};

// The orders that convert to and from YCbCr.
constexpr std::optional<ComponentOffsets> OffsetsWithAlpha(DF_ColorComponentOrder_t order) {
  if (order == DF_ColorComponentOrder_t::kArgb) return kArgbOffsets;
  if (order == DF_ColorComponentOrder_t::kBgra) return kBgraOffsets;
  return std::nullopt;
}

// The orders that go to and from RGB blocks.
constexpr std::optional<ComponentOffsets> OffsetsOf(DF_ColorComponentOrder_t order) {
  if (order == DF_ColorComponentOrder_t::kRgb) return kRgbOffsets;
  if (order == DF_ColorComponentOrder_t::kBgr) return kBgrOffsets;
  return OffsetsWithAlpha(order);
}

// The sourceFormat of RGB blocks that belong to such pixels.
constexpr DF_ChromaSubSampling_t RgbBlockSampling(const ComponentOffsets& offsets) {
  return offsets.HasAlpha() ? DF_ChromaSubSampling_t::k4444 : DF_ChromaSubSampling_t::k444;
}

}  // namespace imx
