// How a macroblock's size falls as its quantiser scale rises.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "Source/MPEG2IMX/encoder/block_codes.h"
#include "Source/MPEG2IMX/encoder/logarithm.h"
#include "Source/MPEG2IMX/encoder/quantiser_scales.h"

namespace imx {

// Truncates. A model may extrapolate to anything, so the result is limited to +-2^29, which leaves
// room for a few additions, and is 0 for NaN.
inline int32_t ToInt(double value) {
  constexpr double kLimit = 1 << 29;
  return std::isnan(value) ? 0 : static_cast<int32_t>(std::clamp(value, -kLimit, kLimit));
}

// By index into kScales.
inline constexpr std::array<float, kScaleCount> quantiserLogs = [] {
  std::array<float, kScaleCount> logs{};
  std::ranges::transform(kScales, logs.begin(), SingleLog);
  return logs;
}();

// ln(bits) = modelIntercept + modelSlope x ln(scale).
struct BitModel {
  // The line from the size at scale 1 to the floor, which a macroblock is taken to reach at the
  // scale that equals its largest level. Flat if that level is 1 or less. The logarithms
  // have single precision; the slope is worked out from them as a Real.
  template <class Real = float>
  static BitModel Through(const CodeSize& finest) {
    const Real intercept = SingleLog(finest.totalBits);
    if (finest.maxLevel <= 1) return {intercept, 0};
    return {intercept, (SingleLog(finest.FloorBits()) - intercept) / SingleLog(finest.maxLevel)};
  }

  double BitsAt(double logScale) const { return Exp(modelIntercept + modelSlope * logScale); }
  double LogScaleFor(double logBits) const { return (logBits - modelIntercept) / modelSlope; }

  double modelIntercept;
  double modelSlope;
};

// Minimising the sum of squared scales for a given sum of bits puts every macroblock at
// ln(scale) = (offset + lambda) x gain, with one Lagrange parameter for the frame.
struct OptimalScale {
  // For a model that falls.
  static OptimalScale Of(const BitModel& model) {
    return {model.modelIntercept - std::numbers::ln2 + Log(-model.modelSlope),
            1 / (2 - model.modelSlope)};
  }

  double LogAt(double lambda) const { return (offset + lambda) * gain; }

  double offset;
  double gain;
};

}  // namespace imx
