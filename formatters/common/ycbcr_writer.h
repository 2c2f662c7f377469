// WriteMacroblock into any YCbCr raster format, from YCbCr blocks and from RGB blocks, in a
// portable and a SIMD form each. A class supplies the step from a block sample to its own code.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "formatters/common/chroma_prepass.h"
#include "formatters/common/macroblock_writer.h"
#include "formatters/common/rgb_to_ycbcr.h"
#include "formatters/common/studio_codes.h"
#include "formatters/common/ycbcr_output_formatter.h"
#include "formatters/common/ycbcr_raster.h"

namespace imx {

// What becomes of component orders other than kYuyv and kUyvy.
enum class OtherOrders { kAsYuyv, kRefused };

struct YCbCrWriterRules {
  Sizes sizes = Sizes::kAll;
  OtherOrders otherOrders = OtherOrders::kAsYuyv;
  WideRule wide = WideRule::kFrameDctOnly;
  bool quarterRowsInPairs = false;
  std::optional<ChromaPrepass> prepass{};  // without one, the blocks are written as they stand
};

template <class Format>
int32_t CheckYCbCrWrite(const CDCTOutputFormatter& formatter, const WriteCall& call,
                        const YCbCrWriterRules& rules) {
  if (const int32_t result = CheckWrite(formatter, call, rules.sizes)) return result;
  const bool lacksPlane =
      Format::kTwoBitPlane && (!call.params->position || !call.params->secondPlane);
  if (lacksPlane) return status::kNullPointer;
  const bool refused =
      rules.otherOrders == OtherOrders::kRefused && !IsPixelPairOrder(formatter.componentOrder);
  return refused ? status::kNotSupported : status::kOk;
}

// Calls write(BlockLine, TargetRow, x) for every line of a call that has passed its checks.
template <class Format, class BlockLine, class Write>
IMX_INLINE void ForEachTargetRow(CDCTOutputFormatter& formatter, const WriteCall& call,
                                 const YCbCrWriterRules& rules, Write write) {
  MacroblockParams_t& params = *call.params;
  const bool chromaFirst = formatter.IsChromaFirst();
  formatter.componentPositions =
      chromaFirst ? ComponentPositions{1, 0, 3, 2} : ComponentPositions{0, 1, 2, 3};

  TargetRow origin{static_cast<uint8_t*>(call.destination), chromaFirst};
  if constexpr (Format::kTwoBitPlane) {
    origin.samples = params.position;
    origin.lowBits = params.secondPlane;
  } else if constexpr (Format::kV210) {
    // Several macroblocks in one call start on a word.
    origin.firstSlot = call.count > 1 ? 0 : SlotOfPhase(params.outputBitPhase);
    // A reduced raster's rows hold its own width, not the coded one.
    const uint32_t width = formatter.codedWidth / SizeDivisor(formatter.resolution);
    formatter.outputRowBytes = std::max<uint32_t>(formatter.outputRowBytes, V210RowBytes(width));
  }

  const LinePlan& plan =
      formatter.PlanLines(params, {Format::kV210 ? 1 : 2, Format::kSampleBytes,
                                   Format::kTwoBitPlane, rules.wide, rules.quarterRowsInPairs});
  const auto writeLine = [&](const BlockLine& samples, const PlannedLine& line, size_t x) {
    TargetRow row = origin;
    row.samples += line.offset;
    if constexpr (Format::kTwoBitPlane) row.lowBits += line.twoBitOffset;
    write(samples, row, x);
  };
  ForEachBlockLine<BlockLine>(formatter, call, plan, writeLine);
}

// The same for SIMD kernels: stores lanes<kPixels>(BlockLine), at any size that the format has a
// StoreLanes<kPixels> for.
template <class Format, class BlockLine, class Lanes>
IMX_INLINE void StoreEachLine(CDCTOutputFormatter& formatter, const WriteCall& call,
                              const YCbCrWriterRules& rules, Lanes lanes) {
  constexpr bool kHasReducedStores = Format::kSampleBytes == 1;
  if constexpr (kHasReducedStores) {
    const auto storeReduced = [&]<int kPixels>() {
      ForEachTargetRow<Format, BlockLine>(
          formatter, call, rules, [&](const BlockLine& line, const TargetRow& row, size_t x) {
            Format::template StoreLanes<kPixels>(row, x, lanes.template operator()<kPixels>(line));
          });
    };
    if (formatter.resolution == DF_Resolution_t::kHalf) {
      return storeReduced.template operator()<8>();
    }
    if (formatter.resolution != DF_Resolution_t::kFull) {
      return storeReduced.template operator()<4>();
    }
  }
  ForEachTargetRow<Format, BlockLine>(
      formatter, call, rules, [&](const BlockLine& line, const TargetRow& row, size_t x) {
        Format::StoreLanes(row, x, lanes.template operator()<kMacroblockSize>(line));
      });
}

// The checks, then whatever must happen to the blocks before they are stored.
template <class Format>
int32_t PrepareBlocks(CYCbCrOutputFormatter& formatter, const WriteCall& call,
                      const YCbCrWriterRules& rules) {
  if (const int32_t result = CheckYCbCrWrite<Format>(formatter, call, rules)) return result;
  if (rules.prepass) {
    if (const int32_t result = RunChromaPrepass(formatter, call, *rules.prepass)) return result;
  }
  // One at a time: four-block macroblocks lie closer for the kernel than for a writer.
  for (size_t k = 0; formatter.colourConversion != 0 && k < call.count; ++k) {
    uint16_t* blocks = call.blocks + k * kMacroblockEntries;
    formatter.optConversion.ConvertBlocks10(blocks, blocks, 1, call.params);
  }
  return status::kOk;
}

template <class Format, class ToCode>
int32_t WriteYCbCrPairs(CYCbCrOutputFormatter& formatter, const WriteCall& call,
                        const YCbCrWriterRules& rules, ToCode toCode) {
  if (const int32_t result = PrepareBlocks<Format>(formatter, call, rules)) return result;
  ForEachTargetRow<Format, YCbCrBlockLine>(
      formatter, call, rules, [&](const YCbCrBlockLine& line, const TargetRow& row, size_t x) {
        for (size_t i = 0; i < line.width; i += 2) {
          Format::StorePair(row, x + i, line.Pair(i).Map(toCode));
        }
      });
  return status::kOk;
}

template <class Format, class ToCode>
int32_t WriteYCbCrLanes(CYCbCrOutputFormatter& formatter, const WriteCall& call,
                        const YCbCrWriterRules& rules, ToCode toCode) {
  if (const int32_t result = PrepareBlocks<Format>(formatter, call, rules)) return result;
  StoreEachLine<Format, YCbCrBlockLine>(
      formatter, call, rules,
      [&]<int kPixels>(const YCbCrBlockLine& line) { return line.Lanes<kPixels>().Map(toCode); });
  return status::kOk;
}

// Two neighbouring pixels, each still with its own chroma.
struct Pair444 {
  PixelPair first;   // with the first pixel's chroma
  PixelPair second;  // with the second's

  constexpr PixelPair Mean() const {
    return {first.y0, first.y1, (first.cb + second.cb) >> 1, (first.cr + second.cr) >> 1};
  }
};

template <class Format>
void StoreMeanOfCodes16(const TargetRow& row, size_t x, const Pair444& pair) {
  StoreCodes16<Format>(row, x, pair.Mean());
}

// Converts at kBits, 8 or 16, and calls store(TargetRow, x, Pair444).
template <class Format, int kBits, class StorePair>
int32_t WriteRgbBlockPairs(CDCTOutputFormatter& formatter, const WriteCall& call,
                           const YCbCrWriterRules& rules, StorePair store) {
  if (const int32_t result = CheckYCbCrWrite<Format>(formatter, call, rules)) return result;
  if (formatter.sourceFormat != DF_ChromaSubSampling_t::k422 ||
      formatter.blockOrder != BlockOrderCode::kRgb) {
    return status::kNotSupported;
  }

  constexpr int32_t kCentre = 1 << (kBits - 1);
  const RgbToYCbCrMatrix& matrix = RgbToYCbCrMatrixTable[formatter.UsesBt601()];
  const auto toCode = [](int32_t sample) { return kBits == 8 ? sample >> 6 : Code16(sample); };
  const auto limit = [](int32_t code) { return std::clamp(code, 0, 2 * kCentre - 1); };
  ForEachTargetRow<Format, RgbBlockLine>(
      formatter, call, rules, [&](const RgbBlockLine& line, const TargetRow& row, size_t x) {
        for (size_t i = 0; i < line.width; i += 2) {
          const RgbPixel a = line.Pixel(i).Map(toCode);
          const RgbPixel b = line.Pixel(i + 1).Map(toCode);
          const auto withChromaOf = [&](RgbPixel pixel) {
            return PixelPair{matrix.luma.Of(a), matrix.luma.Of(b), matrix.cb.Of(pixel) + kCentre,
                             matrix.cr.Of(pixel) + kCentre}
                .Map(limit);
          };
          store(row, x + i, Pair444{withChromaOf(a), withChromaOf(b)});
        }
      });
  return status::kOk;
}

// A pair takes the chroma of its first pixel. `toCode` is given 16-bit codes.
template <class Format, class ToCode>
int32_t WriteRgbBlockLanes(CDCTOutputFormatter& formatter, const WriteCall& call,
                           const YCbCrWriterRules& rules, ToCode toCode) {
  if (const int32_t result = CheckYCbCrWrite<Format>(formatter, call, rules)) return result;
  if (formatter.blockOrder != BlockOrderCode::kRgb) return status::kNotSupported;

  const RgbToYCbCrMatrix& matrix = RgbToYCbCrMatrixTable[formatter.UsesBt601()];
  StoreEachLine<Format, RgbBlockLine>(
      formatter, call, rules, [&]<int kPixels>(const RgbBlockLine& line) {
        const RgbLanes left = line.Lanes<kPixels>(false).Map(Code16);
        const RgbLanes right = line.Lanes<kPixels>(true).Map(Code16);
        const RgbLanes even{EvenLanes(left.red, right.red), EvenLanes(left.green, right.green),
                            EvenLanes(left.blue, right.blue)};
        return PixelLanes{matrix.luma.Of(left), matrix.luma.Of(right), matrix.cb.Of(even),
                          matrix.cr.Of(even)}
            .Map(toCode);
      });
  return status::kOk;
}

}  // namespace imx
