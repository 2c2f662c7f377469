// The coefficients that turn YCbCr into RGB. Luma always has gain 1 and keeps its black level, so
// the RGB values stay at video levels.
#pragma once

#include <array>
#include <cstdint>

namespace imx {

struct YCbCrToRgbMatrix {
  int32_t crToRed;
  int32_t cbToGreen;  // subtracted
  int32_t crToGreen;  // subtracted
  int32_t cbToBlue;

  template <class Function>
  constexpr YCbCrToRgbMatrix Map(Function function) const {
    return {function(crToRed), function(cbToGreen), function(crToGreen), function(cbToBlue)};
  }
};

// The matrix for the luma weights of red and blue, with `unit` standing for 1.0. The 224 steps of
// a colour difference are stretched to `steps`.
constexpr YCbCrToRgbMatrix DeriveRgbMatrix(double kr, double kb, int steps, int unit) {
  const double kg = 1 - kr - kb;
  const auto fixed = [=](double value) {
    return (static_cast<int32_t>(2 * value * steps / 224 * unit) + 1) / 2;
  };
  return {fixed(2 * (1 - kr)), fixed(2 * kb * (1 - kb) / kg), fixed(2 * kr * (1 - kr) / kg),
          fixed(2 * (1 - kb))};
}

inline constexpr int kRgbMatrixBits = 14;

// By Formatter::rgbMatrix601: BT.709, then BT.601.
inline constexpr std::array YCbCrToRgbMatrixTable{
    DeriveRgbMatrix(0.2126, 0.0722, 219, 1 << kRgbMatrixBits),
    DeriveRgbMatrix(0.299, 0.114, 219, 1 << kRgbMatrixBits),
};

// By Formatter::rgbMatrixSet, which follows matrix_coefficients of ISO/IEC 13818-2 where that
// assigns a matrix.
inline constexpr auto YCbCrToRgbSetTableQ16 = [] {
  const auto stretched = [](double kr, double kb) { return DeriveRgbMatrix(kr, kb, 255, 1 << 16); };
  const auto studio = [](bool bt601) {
    return YCbCrToRgbMatrixTable[bt601].Map([](int32_t k) { return k << (16 - kRgbMatrixBits); });
  };
  const YCbCrToRgbMatrix bt709 = stretched(0.2125, 0.0721);
  const YCbCrToRgbMatrix bt601 = stretched(0.299, 0.114);
  const YCbCrToRgbMatrix fcc = stretched(0.30, 0.11);
  const YCbCrToRgbMatrix smpte240 = stretched(0.212, 0.087);
  return std::array{bt709, studio(false), bt601, bt601, fcc, bt601, bt601, smpte240, studio(true)};
}();

inline constexpr auto YCbCrToRgbSetTableQ13 = [] {
  auto table = YCbCrToRgbSetTableQ16;
  for (YCbCrToRgbMatrix& set : table) set = set.Map([](int32_t k) { return k >> 3; });
  return table;
}();

}  // namespace imx
