// Each twin's conversion of RGB to YCbCr, in plain integers. Component 0 is luma.
#pragma once

#include <algorithm>

#include "tests/formatters/rgb_input/rgb_raster.h"

namespace imx::test {

inline FormatterInfo_t RgbInfo(uint16_t width = 16, uint16_t height = 16) {
  FormatterInfo_t info = EngineFormatterInfo(width, height);
  info.componentOrder = Order::kBgra;
  return info;
}

constexpr int32_t CodeToDepth(int32_t code, int depth) {
  return (code + (1 << (15 - depth))) >> (16 - depth);
}

inline int32_t Limit(const FormatterInfo_t& info, size_t component, int32_t v) {
  return component == 0 ? std::clamp<int32_t>(v, info.lumaMin, info.lumaMax)
                        : std::clamp<int32_t>(v, info.chromaMin, info.chromaMax);
}

// Pixel x of a row, filtered if the format says so: a limited sample from a portable reader, an
// unlimited 16-bit code from a SIMD one.
inline int32_t Converted(const RgbReader& reader, const FormatterInfo_t& info, const Rgb* row,
                         size_t component, size_t x) {
  constexpr Rgb kWeights[2][3] = {{{3483, 11718, 1183}, {-1920, -6459, 8379}, {8379, -7611, -768}},
                                  {{4899, 9617, 1868}, {-2828, -5551, 8379}, {8379, -7016, -1363}}};
  const auto convert = [&](size_t at) {
    int32_t sum =
        8192 + (component == 0 ? 0 : (reader.portable ? 1 << (info.bitDepth - 1) : 32768) << 14);
    for (size_t c = 0; c < 3; ++c) {
      int32_t v = row[at][c];
      if (reader.type == Type::kUChar) v *= 256;
      if (reader.type == Type::kUShort2_14) v = std::clamp((v * 65535 + 8192) >> 14, 0, 65535);
      if (reader.type == Type::kShort && !reader.portable) v = (v - (v >> 8) + 32) / 64 * 64;
      if (reader.portable) v = CodeToDepth(v, info.bitDepth);
      sum += kWeights[info.rgbMatrix601 != 0][component][c] * v;
    }
    return reader.portable ? Limit(info, component, sum >> 14) : sum >> 14;
  };
  if (component == 0 || !info.tentFilter) return convert(x);
  const bool restarts = reader.portable ? x == 0 : x % 16 == 0;
  return (convert(restarts ? x : x - 1) + 2 * convert(x) + convert(x + 1)) >> 2;
}

// As in a block.
inline int32_t ExactSample(const RgbReader& reader, const FormatterInfo_t& info, const Rgb* row,
                           size_t component, size_t x) {
  const int32_t v = Converted(reader, info, row, component, x);
  return (reader.portable ? v : Limit(info, component, CodeToDepth(v, info.bitDepth))) -
         (1 << (info.bitDepth - 1));
}

}  // namespace imx::test
