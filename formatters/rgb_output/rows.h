// The portable row kernels of the line packers. They differ in their scale, and in how an odd
// pixel, which lies between two chroma samples, takes the mean of them.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engines/blocks.h"
#include "formatters/rgb_output/conversion.h"
#include "formatters/rgb_output/line_packing.h"

namespace imx {

template <class Sample>
int32_t SampleAt(const uint8_t* line, size_t index) {
  return Load<Sample>(line + index * sizeof(Sample));
}

template <class Sample>
int32_t RoundedMeanAt(const ChromaLines& lines, size_t index) {
  return RoundedMean(SampleAt<Sample>(lines.above, index), SampleAt<Sample>(lines.below, index));
}

// Stores convert(x, own, next) for each pixel from `begin` on. An odd pixel lies between its own
// chroma sample and the next one; for an even pixel, and for the last of a run or of the row, the
// next is the own.
template <class Sample, class Convert>
void PackPixels(const PackerRow& row, uint32_t begin, uint32_t run, Sample alpha, Convert convert) {
  for (uint32_t x = begin; x < row.width; ++x) {
    const bool last = (x + 1) % run == 0 || x + 1 == row.width;
    StorePixel(row.destination, x, row.offsets, convert(x, x / 2, (last ? x : x + 1) / 2), alpha);
  }
}

template <class Family>
void PackBytePixels(const PackerRow& row, uint32_t begin, typename Family::Sample alpha) {
  PackPixels(row, begin, kMacroblockSize, alpha, [&](uint32_t x, uint32_t own, uint32_t next) {
    const auto chroma = [&](const ChromaLines& lines) {
      return RoundedMean(RoundedMeanAt<uint8_t>(lines, own), RoundedMeanAt<uint8_t>(lines, next));
    };
    return YCbCrToRgb(row.luma[x], chroma(row.cb) - 128, chroma(row.cr) - 128, row.matrix)
        .Map(Family::From8Bits);
  });
}

template <class Family>
void PackByteRow(const PackerRow& row) {
  PackBytePixels<Family>(row, 0, 0);
}

enum class PairMean : uint8_t { kTruncated, kRounded };

// The words count whole, as signed numbers.
template <class Family, PairMean kMean>
void PackTenBitRow422(const PackerRow& row) {
  const auto convert = [&](uint32_t x, uint32_t own, uint32_t next) {
    const auto chroma = [&](const uint8_t* line) {
      const int32_t sum = SampleAt<int16_t>(line, own) + SampleAt<int16_t>(line, next);
      return (sum + (kMean == PairMean::kRounded && next != own)) / 2 - 512;
    };
    return YCbCrToRgb(SampleAt<int16_t>(row.luma, x), chroma(row.cb.above), chroma(row.cr.above),
                      row.matrix)
        .Map(Family::From10Bits);
  };
  PackPixels<typename Family::Sample>(row, 0, kMacroblockSize, 0, convert);
}

// Two ways to read a word of a 4:2:0 line as a 10-bit distance from `centre`.
constexpr int32_t RoundedTo8Bits(int32_t word, int32_t centre) {
  return 4 * std::clamp((word + 2) >> 2, 1, 255) - centre;
}
constexpr int32_t WrappedTo12Bits(int32_t word, int32_t centre) {
  return ((word - centre + 2048) & 4095) - 2048;
}

// Terms are cut to two fraction bits before an odd pixel takes their mean.
template <class Family, int32_t (*kRead)(int32_t, int32_t)>
void PackTenBitRow420(const PackerRow& row) {
  const auto terms = [&](uint32_t index) {
    return ChromaTerms(kRead(RoundedMeanAt<int16_t>(row.cb, index), 512),
                       kRead(RoundedMeanAt<int16_t>(row.cr, index), 512), row.matrix)
        .Map([](int32_t term) { return term >> (kRgbMatrixBits - 2); });
  };
  const auto convert = [&](uint32_t x, uint32_t own, uint32_t next) {
    const RgbPixel a = terms(own);
    const RgbPixel b = terms(next);
    const RgbPixel mean{RoundedMean(a.red, b.red), RoundedMean(a.green, b.green),
                        RoundedMean(a.blue, b.blue)};
    return AddTerms<2>(4 * kRead(SampleAt<int16_t>(row.luma, x), 0), mean).Map(Family::From10Bits);
  };
  PackPixels<typename Family::Sample>(row, 0, row.width, 0, convert);
}

// The low ten bits of each word, converted on a 16-bit scale on which every mean is exact.
inline void PackTenBitsAsWords(const PackerRow& row, uint32_t run) {
  const auto level = [](const uint8_t* line, uint32_t index) {
    return (SampleAt<uint16_t>(line, index) & 1023) << 6;
  };
  PackPixels<uint16_t>(row, 0, run, 0, [&](uint32_t x, uint32_t own, uint32_t next) {
    const auto chroma = [&](const ChromaLines& lines) {
      const int32_t sum = level(lines.above, own) + level(lines.above, next) +
                          level(lines.below, own) + level(lines.below, next);
      return sum / 4 - 32768;
    };
    return YCbCrToRgb(level(row.luma, x), chroma(row.cb), chroma(row.cr), row.matrix)
        .Map([](int32_t word) { return std::clamp(word, 0, 0xFFFF); });
  });
}

// With a Q16 matrix. Both means truncate: that of two lines, and each product of an odd pixel.
template <class Family>
void PackSemiPlanarRow(const PackerRow& row) {
  const auto chroma = [](const ChromaLines& lines, size_t pair) {
    return (lines.above[2 * pair] + lines.below[2 * pair]) / 2 - 128;
  };
  const auto convert = [&](uint32_t x, uint32_t own, uint32_t next) {
    const int32_t cb = chroma(row.cb, own) + chroma(row.cb, next);
    const int32_t cr = chroma(row.cr, own) + chroma(row.cr, next);
    const YCbCrToRgbMatrix& k = row.matrix;
    const RgbPixel terms{k.crToRed * cr / 2, k.cbToGreen * cb / 2 + k.crToGreen * cr / 2,
                         k.cbToBlue * cb / 2};
    return AddTerms<16>((row.luma[x] << 16) + (1 << 15), terms).Map(Family::From8Bits);
  };
  PackPixels<typename Family::Sample>(row, 0, row.width, 0, convert);
}

}  // namespace imx
