// The natural logarithm and its inverse, good to a few units in the last place.
//
// A frame's bytes follow from some thirty thousand of these. C libraries differ from one another
// in the last bit, and MinGW's is slow; plain arithmetic gives the same result everywhere.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace imx {
namespace series {

inline constexpr int kFractionBits = std::numeric_limits<double>::digits - 1;
using Coefficients = std::array<double, 14>;

// atanh(s) / s in powers of s^2, and exp(r) in powers of r.
inline constexpr Coefficients kAtanh = [] {
  Coefficients terms{};
  for (size_t n = 0; n < terms.size(); ++n) terms[n] = 1.0 / (2 * n + 1);
  return terms;
}();
inline constexpr Coefficients kExp = [] {
  Coefficients terms{1};
  for (size_t n = 1; n < terms.size(); ++n) terms[n] = terms[n - 1] / n;
  return terms;
}();

// By Estrin's scheme, whose multiplications do not wait for each other as Horner's do.
constexpr double Sum(const Coefficients& c, double x) {
  const double x2 = x * x;
  const double x4 = x2 * x2;
  const auto two = [&](int n) { return c[n] + c[n + 1] * x; };
  const auto four = [&](int n) { return two(n) + two(n + 2) * x2; };
  return four(0) + four(4) * x4 + (four(8) + two(12) * x4) * (x4 * x4);
}

// Adds to the exponent of a value that stays normal.
constexpr double Scaled(double value, int64_t exponent) {
  return std::bit_cast<double>(std::bit_cast<int64_t>(value) + (exponent << kFractionBits));
}

}  // namespace series

constexpr double Log(double x) {
  using Limits = std::numeric_limits<double>;
  if (!(x >= Limits::min() && x <= Limits::max())) return std::log(x);
  // x = m x 2^exponent with m within a factor of sqrt(2) of 1, and ln(m) = 2 atanh(s).
  const int64_t exponent =
      (std::bit_cast<int64_t>(x) - std::bit_cast<int64_t>(std::numbers::sqrt2 / 2)) >>
      series::kFractionBits;
  const double m = series::Scaled(x, -exponent);
  const double s = (m - 1) / (m + 1);
  return exponent * std::numbers::ln2 + 2 * s * series::Sum(series::kAtanh, s * s);
}

inline double Exp(double x) {
  if (!(std::abs(x) < 700)) return std::exp(x);
  // The offset makes truncation round to nearest. ln(2) is split so that its product is exact.
  constexpr double kLn2High = 0x1.62e42feep-1;
  constexpr double kLn2Low = 0x1.a39ef35793c76p-33;
  const int exponent = static_cast<int>(x * std::numbers::log2e + 1024.5) - 1024;
  const double remainder = x - exponent * kLn2High - exponent * kLn2Low;
  return series::Scaled(series::Sum(series::kExp, remainder), exponent);
}

// Where the rate control works in single precision.
constexpr float SingleLog(double x) { return static_cast<float>(Log(x)); }

}  // namespace imx
