// The 31 quantiser scales that a slice can signal, and the ways from other values to them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "Source/MPEG2IMX/code_tables.h"

namespace imx {

// The scales in rising order: a scale's index here is its quantiser_scale_code less one.
inline constexpr auto kScales = std::span(NonLinearQuantiserScaleTable).subspan<1>();
inline constexpr int kScaleCount = kScales.size();
inline constexpr int kFinestScale = kScales.front();
inline constexpr int kCoarsestScale = kScales.back();

// For 0 to 112: the code of the largest scale that does not exceed the value.
inline constexpr auto QuantiserScaleCodeTable = [] {
  std::array<uint8_t, kCoarsestScale + 1> table{};
  for (int value = 0; value <= kCoarsestScale; ++value) {
    table[value] = std::ranges::upper_bound(kScales, value) - kScales.begin();
  }
  return table;
}();

// The largest scale that does not exceed a positive value.
constexpr int QuantiserScaleAtMost(int value) {
  return QuantiserScaleByteTable[QuantiserScaleCodeTable[std::min(value, kCoarsestScale)]];
}

// A tie goes to the finer scale.
constexpr int NearestQuantiserScale(double value) {
  if (!(value > kFinestScale)) return kFinestScale;
  if (value >= kCoarsestScale) return kCoarsestScale;
  const int code = QuantiserScaleCodeTable[static_cast<int>(value)];
  const int below = QuantiserScaleByteTable[code];
  const int above = QuantiserScaleByteTable[code + 1];
  return value - below > above - value ? above : below;
}

}  // namespace imx
