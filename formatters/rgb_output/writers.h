// The portable WriteMacroblock of every RGB family, from YCbCr blocks and from RGB blocks, and what
// it shares with its SIMD twin.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "formatters/common/chroma_prepass.h"
#include "formatters/common/macroblock_writer.h"
#include "formatters/rgb_output/conversion.h"

namespace imx {

// Sets up the geometry of a call, and clears its twoBitPlane.
template <class Family>
const LinePlan& PlanRgbLines(CDCTOutputFormatter& formatter, const WriteCall& call,
                             uint8_t samplesPerPixel, WideRule wide) {
  return formatter.PlanLines(*call.params, {.samplesPerPixel = samplesPerPixel,
                                            .sampleBytes = sizeof(typename Family::Sample),
                                            .wide = wide});
}

// Calls write(BlockLine, address of its first pixel) for every line of a planned call.
template <class Family, class BlockLine, class Write>
IMX_INLINE void ForEachRgbLine(const CDCTOutputFormatter& formatter, const WriteCall& call,
                               const LinePlan& plan, Write write) {
  const size_t pixelBytes = formatter.samplesPerPixel * sizeof(typename Family::Sample);
  auto* const origin = static_cast<uint8_t*>(call.destination);
  ForEachBlockLine<BlockLine>(formatter, call, plan,
                              [&](const BlockLine& samples, const PlannedLine& line, size_t x) {
                                write(samples, origin + line.offset + x * pixelBytes);
                              });
}

// The same for a call that has passed its checks.
template <class Family, class BlockLine, class Write>
IMX_INLINE void ForEachRgbLine(CDCTOutputFormatter& formatter, const WriteCall& call,
                               uint8_t samplesPerPixel, WideRule wide, Write write) {
  ForEachRgbLine<Family, BlockLine>(
      formatter, call, PlanRgbLines<Family>(formatter, call, samplesPerPixel, wide), write);
}

// The places of A, R, G and B in a pixel, as the portable writers leave them in the formatter.
constexpr ComponentPositions PositionsOf(const ComponentOffsets& offsets) {
  const auto place = [](int8_t offset) { return static_cast<uint16_t>(offset); };
  return {place(offsets.alpha), place(offsets.red), place(offsets.green), place(offsets.blue)};
}

// RGB blocks leave the places of R, G and B in the first three componentPositions, or those of a
// pixel with alpha in argbPositions.
inline void LeaveRgbBlockPositions(CDCTOutputFormatter& formatter,
                                   const ComponentOffsets& offsets) {
  const ComponentPositions positions = PositionsOf(offsets);
  if (offsets.HasAlpha()) {
    formatter.argbPositions = positions;
  } else {
    std::copy(positions.begin() + 1, positions.end(), formatter.componentPositions.begin());
  }
}

// Without a `prepass` the blocks are taken for 4:2:2 whatever sourceFormat says.
inline int32_t PrepareChroma(const Formatter& format, const WriteCall& call,
                             const std::optional<ChromaPrepass>& prepass) {
  const bool needed = prepass && NeedsChromaPrepass(format);
  return needed ? RunChromaPrepass(format, call, *prepass) : status::kOk;
}

using RgbPixelPair = std::array<RgbPixel, 2>;

// Converts at ten bits and stores with alpha 0. The second pixel takes the mean of the pair's
// chroma and that of `next`.
template <class Family>
struct YCbCrPairToRgb {
  void operator()(uint8_t* line, size_t x, const ComponentOffsets& offsets, const PixelPair& pair,
                  const PixelPair& next, const YCbCrToRgbMatrix& matrix) const {
    const RgbPixelPair levels{YCbCrToRgb(pair.y0, pair.cb - 512, pair.cr - 512, matrix),
                              YCbCrToRgb(pair.y1, RoundedMean(pair.cb, next.cb) - 512,
                                         RoundedMean(pair.cr, next.cr) - 512, matrix)};
    for (const RgbPixel& pixel : levels) {
      StorePixel<typename Family::Sample>(line, x++, offsets, pixel.Map(Family::From10Bits), 0);
    }
  }
};

template <class Family>
int32_t WriteRgbPairs(CDCTOutputFormatter& formatter, const WriteCall& call,
                      YCbCrPairToRgb<Family> convert, const std::optional<ChromaPrepass>& prepass) {
  if (const int32_t result = CheckWrite(formatter, call, Sizes::kAll)) return result;
  if (const int32_t result = PrepareChroma(formatter, call, prepass)) return result;

  const ComponentOffsets offsets =
      OffsetsWithAlpha(formatter.componentOrder).value_or(kBgraOffsets);
  formatter.componentPositions = PositionsOf(offsets);
  const YCbCrToRgbMatrix matrix = YCbCrToRgbMatrixTable[formatter.UsesBt601()];
  ForEachRgbLine<Family, YCbCrBlockLine>(
      formatter, call, offsets.Components(), WideRule::kFrameDctOnly,
      [&](const YCbCrBlockLine& line, uint8_t* destination) {
        const auto pair = [&](size_t x) {
          return line.Pair(std::min(x, line.width - 2)).Map([](int32_t v) { return v >> 4; });
        };
        for (size_t x = 0; x < line.width; x += 2) {
          convert(destination, x, offsets, pair(x), pair(x + 2), matrix);
        }
      });
  return status::kOk;
}

// Empty unless the formatter is set up for RGB blocks.
inline std::optional<ComponentOffsets> OffsetsForRgbBlocks(const Formatter& format) {
  return format.blockOrder == BlockOrderCode::kRgb ? OffsetsOf(format.componentOrder)
                                                   : std::nullopt;
}

template <class Family>
int32_t CopyRgbBlocks(CDCTOutputFormatter& formatter, const WriteCall& call) {
  if (const int32_t result = CheckWrite(formatter, call, Sizes::kAll)) return result;
  const std::optional<ComponentOffsets> found = OffsetsForRgbBlocks(formatter);
  if (!found) return status::kNotSupported;

  // A pixel size that sourceFormat does not confirm is refused once the call is set up.
  const ComponentOffsets offsets = *found;
  LeaveRgbBlockPositions(formatter, offsets);
  const LinePlan& plan =
      PlanRgbLines<Family>(formatter, call, offsets.Components(), WideRule::kFrameDctOnly);
  if (formatter.sourceFormat != RgbBlockSampling(offsets)) return status::kNotSupported;

  const auto copy = [&](const RgbBlockLine& line, uint8_t* destination) {
    for (size_t x = 0; x < line.width; ++x) {
      StorePixel(destination, x, offsets, line.Pixel(x).Map(Family::FromBlock), Family::kOpaque);
    }
  };
  ForEachRgbLine<Family, RgbBlockLine>(formatter, call, plan, copy);
  return status::kOk;
}

}  // namespace imx
