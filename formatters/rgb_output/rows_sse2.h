// The SIMD row kernels of the line packers: groups of sixteen pixels, the last of which may be
// short.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "formatters/rgb_output/conversion_sse2.h"
#include "formatters/rgb_output/rows.h"

namespace imx {

// Samples `first` to `first + 7` of a line of `length`, whose last sample stands for those after
// it.
template <class Sample>
U16x8 LoadSamples(const uint8_t* line, uint32_t first, uint32_t length) {
  if (first + 8 > length) {
    U16x8 samples{};
    for (uint32_t i = 0; i < 8; ++i) {
      samples[i] = SampleAt<Sample>(line, std::min(first + i, length - 1));
    }
    return samples;
  }
  if constexpr (sizeof(Sample) == 1) {
    return As<uint16_t>(InterleaveLow(LoadLow<U8x16>(line + first), U8x16{}));
  } else {
    return Load<U16x8>(line + first * sizeof(Sample));
  }
}

// Pixels x to x + 15 of planar lines; mean(above, below) joins the two chroma lines.
template <class Sample, class Mean>
PixelLanes LoadGroup(const PackerRow& row, uint32_t x, Mean mean) {
  const auto chroma = [&](const ChromaLines& lines) {
    const uint32_t length = row.width / 2;
    return mean(LoadSamples<Sample>(lines.above, x / 2, length),
                LoadSamples<Sample>(lines.below, x / 2, length));
  };
  return {LoadSamples<Sample>(row.luma, x, row.width),
          LoadSamples<Sample>(row.luma, x + 8, row.width), chroma(row.cb), chroma(row.cr)};
}

inline PixelLanes LoadByteGroup(const PackerRow& row, uint32_t x) {
  return LoadGroup<uint8_t>(row, x, [](U16x8 a, U16x8 b) { return Average(a, b); });
}

// Stores convert(x) for x = 0, 16, 32 and so on, and no pixel from `end` on.
template <class Family, class Convert>
void PackGroups(const PackerRow& row, uint32_t end, Convert convert) {
  constexpr size_t kPixelBytes = 4 * sizeof(typename Family::Sample);
  for (uint32_t x = 0; x < end; x += kMacroblockSize) {
    std::array<uint8_t, kMacroblockSize * kPixelBytes> shortGroup;
    uint8_t* const place = row.destination + x * kPixelBytes;
    const bool whole = end - x >= kMacroblockSize;
    StoreGroup<Family>(whole ? place : shortGroup.data(), convert(x), row.offsets == kArgbOffsets);
    if (!whole) std::memcpy(place, shortGroup.data(), (end - x) * kPixelBytes);
  }
}

// Rows of bytes go through the vectors in runs of 32 pixels, and the rest with 8-bit precision.
constexpr uint32_t VectorPixels(const PackerRow& row) { return row.width / 32 * 32; }

template <class Family>
void PackByteRowSse2(const PackerRow& row) {
  const MatrixLanes matrix(row.matrix);
  PackGroups<Family>(row, VectorPixels(row), [&](uint32_t x) {
    const PixelLanes words = LoadByteGroup(row, x).Map([](U16x8 bytes) { return bytes << 8; });
    return YCbCrToRgb16x16<Family>(words, matrix);
  });
  PackBytePixels<Family>(row, VectorPixels(row), Family::kOpaque);
}

enum class LineMean : uint8_t { kRounded, kExact };

// Only the low ten bits of a word count.
template <class Family, LineMean kMean = LineMean::kRounded>
void PackTenBitRowSse2(const PackerRow& row) {
  const MatrixLanes matrix(row.matrix);
  const auto mean = [](U16x8 a, U16x8 b) {
    return kMean == LineMean::kExact ? Average(a << 6, b << 6) : Average(a, b) << 6;
  };
  PackGroups<Family>(row, row.width, [&](uint32_t x) {
    const PixelLanes loaded = LoadGroup<uint16_t>(row, x, mean);
    return YCbCrToRgb16x16<Family>({loaded.left << 6, loaded.right << 6, loaded.cb, loaded.cr},
                                   matrix);
  });
}

// With a Q13 matrix. Chroma is widened x 257, which puts its centre half a step off and may make it
// odd: an odd pixel takes the rounded mean of two terms, not the term of a mean.
template <class Family, uint16_t kLumaScale = 256>
void PackSemiPlanarRowSse2(const PackerRow& row) {
  const MatrixLanes matrix(row.matrix);
  // The terms of four Cb, Cr pairs from `first` on.
  const auto terms = [&](uint32_t first) {
    const U8x16 pairs =
        Average(As<uint8_t>(LoadSamples<uint16_t>(row.cb.above, first, row.width / 2)),
                As<uint8_t>(LoadSamples<uint16_t>(row.cb.below, first, row.width / 2)));
    return matrix.Terms(As<uint32_t>(InterleaveLow(pairs, pairs)));
  };
  const auto convertEight = [&](uint32_t x) {
    const TermLanes<> own = terms(x / 2);
    const TermLanes<> next = terms(x / 2 + 1);
    TermLanes<> first;
    TermLanes<> second;
    for (const auto component : {&TermLanes<>::red, &TermLanes<>::green, &TermLanes<>::blue}) {
      const I32x4 mean = (own.*component + next.*component + 1) >> 1;
      first.*component = InterleaveLow(own.*component, mean);
      second.*component = InterleaveHigh(own.*component, mean);
    }
    const U16x8 luma = LoadSamples<uint8_t>(row.luma, x, row.width) * kLumaScale;
    return AddTerms<Family, 13>(luma, first, second);
  };
  PackGroups<Family>(row, row.width, [&](uint32_t x) {
    return RgbGroup{convertEight(x), convertEight(x + 8)};
  });
}

}  // namespace imx
