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

// V sets the vector width of the matrix and the stores: WriteRgbLanes passes U16x8, and
// ConvertLinesAvx2 a 32-byte vector. The samples are loaded as U16x8 lanes in both cases.
template <class Family, class V>
IMX_INLINE void ConvertLines(const Formatter& format, const WriteCall& call, const LinePlan& plan) {
  constexpr size_t kPixelBytes = 4 * sizeof(typename Family::Sample);
  // Any order other than kArgb is stored with alpha last, so the caller must already have refused
  // orders without alpha, as WriteRgbLanes does.
  const bool alphaFirst = format.componentOrder == DF_ColorComponentOrder_t::kArgb;
  const MatrixLanes<V> matrix(YCbCrToRgbMatrixTable[format.UsesBt601()]);
  auto* const origin = static_cast<uint8_t*>(call.destination);
  ForEachBlockLine<YCbCrBlockLine>(
      format, call, plan, [&](const YCbCrBlockLine& samples, const PlannedLine& line, size_t x) {
        // Block samples are ten-bit codes with four fraction bits, and two more bits fill the
        // word: chroma 512 is 8192 in the block and 32768 here.
        const PixelLanes words = samples.Lanes().Map([](U16x8 v) { return v << 2; });
        StoreGroup<Family, V>(origin + line.offset + x * kPixelBytes,
                              YCbCrToRgb16x16<Family, V>(words, matrix), alphaFirst);
      });
}

template <class Family>
void ConvertLinesAvx2(const Formatter& format, const WriteCall& call, const LinePlan& plan);

template <class Family>
int32_t WriteRgbLanes(CDCTOutputFormatter& formatter, const WriteCall& call,
                      const std::optional<ChromaPrepass>& prepass) {
  if (const int32_t result = CheckWrite(formatter, call, Sizes::kFullOnly)) return result;
  // An order without alpha is refused before the chroma prepass runs and before any line is
  // planned, because ConvertLines always stores four samples a pixel.
  if (!OffsetsWithAlpha(formatter.componentOrder)) return status::kNotSupported;
  if (const int32_t result = PrepareChroma(formatter, call, prepass)) return result;

  const LinePlan& plan =
      formatter.PlanLines(*call.params, {.samplesPerPixel = 4,
                                         .sampleBytes = sizeof(typename Family::Sample),
                                         .wide = WideRule::kFoldFields});
  if (formatter.instructionSet == InstructionSet::kAvx2) {
    ConvertLinesAvx2<Family>(formatter, call, plan);
  } else {
    ConvertLines<Family, U16x8>(formatter, call, plan);
  }
  return status::kOk;
}

// Stores sixteen pixels as B G R.
template <class Family>
void StoreGroupWithoutAlpha(uint8_t* destination, const RgbGroup& group) {
  constexpr size_t kSampleBytes = sizeof(typename Family::Sample);
  // StoreGroup writes four samples a pixel, which would overrun a line of three, so it goes
  // through this buffer. With 2-byte samples it holds 16 x 4 x 2 = 128 bytes, of which 96 are
  // copied; pixel 5 moves from byte 40 to byte 30.
  std::array<uint8_t, kMacroblockSize * 4 * kSampleBytes> bgra;
  StoreGroup<Family>(bgra.data(), group, false);
  for (size_t x = 0; x < kMacroblockSize; ++x) {
    std::memcpy(destination + x * 3 * kSampleBytes, &bgra[x * 4 * kSampleBytes], 3 * kSampleBytes);
  }
}

// The component order alone gives the size of a pixel.
template <class Family>
int32_t CopyRgbBlockLanes(CDCTOutputFormatter& formatter, const WriteCall& call) {
  if (const int32_t result = CheckCall(formatter, call)) return result;
  // Every call with its pointers is set up before it is refused.
  const std::optional<ComponentOffsets> found = OffsetsForRgbBlocks(formatter);
  // An order that is about to be refused still needs a pixel size for the plan, and gets 3 if it
  // has no alpha.
  const uint8_t samplesPerPixel = OffsetsWithAlpha(formatter.componentOrder) ? 4 : 3;
  const LinePlan& plan =
      PlanRgbLines<Family>(formatter, call, samplesPerPixel, WideRule::kFoldFields);
  if (const int32_t result = CheckSize(formatter, Sizes::kFullOnly)) return result;
  if (!found) return status::kNotSupported;

  const ComponentOffsets offsets = *found;
  const auto toSamples = [depth = formatter.bitDepth](U16x8 samples) {
    return Family::FromBlock(samples, depth);
  };
  ForEachRgbLine<Family, RgbBlockLine>(
      formatter, call, plan, [&](const RgbBlockLine& line, uint8_t* destination) {
        // The two calls fetch the two halves of the line, eight pixels each.
        RgbGroup group{line.Lanes(false).Map(toSamples), line.Lanes(true).Map(toSamples)};
        // The store without alpha writes B G R, so exchanging red and blue beforehand makes it
        // come out as R G B.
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
