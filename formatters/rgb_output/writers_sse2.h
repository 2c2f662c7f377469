// The SIMD WriteMacroblock of every RGB family, from YCbCr blocks and from RGB blocks: full size
// only, a line at a time.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "formatters/rgb_output/conversion_sse2.h"
#include "formatters/rgb_output/writers.h"

namespace imx {

template <class Family>
int32_t WriteRgbLanes(CDCTOutputFormatter& formatter, const WriteCall& call,
                      std::optional<ChromaMean> prepass) {
  if (const int32_t result = CheckWrite(formatter, call, Sizes::kFullOnly)) return result;
  if (!OffsetsWithAlpha(formatter.componentOrder)) return status::kNotSupported;
  if (const int32_t result = PrepareChroma(formatter, call, prepass)) return result;

  const bool alphaFirst = formatter.componentOrder == DF_ColorComponentOrder_t::kArgb;
  const MatrixLanes matrix(YCbCrToRgbMatrixTable[formatter.rgbMatrix601]);
  ForEachRgbLine<Family, YCbCrBlockLine>(
      formatter, call, 4, WideRule::kFoldFields,
      [&](const YCbCrBlockLine& line, uint8_t* destination) {
        const PixelLanes words = line.Lanes().Map([](U16x8 samples) { return samples << 2; });
        StoreGroup<Family>(destination, YCbCrToRgb16x16<Family>(words, matrix), alphaFirst);
      });
  return status::kOk;
}

// Stores sixteen pixels as B G R.
template <class Family>
void StoreGroupWithoutAlpha(uint8_t* destination, const RgbGroup& group) {
  constexpr size_t kSampleBytes = sizeof(typename Family::Sample);
  std::array<uint8_t, kMacroblockSize * 4 * kSampleBytes> bgra;
  StoreGroup<Family>(bgra.data(), group, false);
  for (size_t x = 0; x < kMacroblockSize; ++x) {
    std::memcpy(destination + x * 3 * kSampleBytes, &bgra[x * 4 * kSampleBytes], 3 * kSampleBytes);
  }
}

// The component order alone gives the size of a pixel.
template <class Family>
int32_t CopyRgbBlockLanes(CDCTOutputFormatter& formatter, const WriteCall& call) {
  if (const int32_t result = CheckWrite(formatter, call, Sizes::kFullOnly)) return result;
  const std::optional<ComponentOffsets> found = OffsetsForRgbBlocks(formatter);
  if (!found) return status::kNotSupported;

  const ComponentOffsets offsets = *found;
  const auto toSamples = [depth = formatter.bitDepth](U16x8 samples) {
    return Family::FromBlock(samples, depth);
  };
  ForEachRgbLine<Family, RgbBlockLine>(
      formatter, call, offsets.Components(), WideRule::kFoldFields,
      [&](const RgbBlockLine& line, uint8_t* destination) {
        RgbGroup group{line.Lanes(false).Map(toSamples), line.Lanes(true).Map(toSamples)};
        if (offsets == kRgbOffsets) {
          for (RgbLanes& half : group) std::swap(half.red, half.blue);
        }
        if (offsets.HasAlpha()) {
          StoreGroup<Family>(destination, group, offsets == kArgbOffsets);
        } else {
          StoreGroupWithoutAlpha<Family>(destination, group);
        }
      });
  return status::kOk;
}

}  // namespace imx
