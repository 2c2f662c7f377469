// The row readers that turn any YCbCr raster format into samples; see ReadMacroblocks and
// ReadLines.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "formatters/common/macroblock_reader.h"
#include "formatters/common/ycbcr_raster.h"

namespace imx {

// The rows of a raster that holds both fields, from one place on.
template <class Format>
class SourceRows {
 public:
  SourceRows(CDCTInputFormatter& formatter, const SourceRow& firstRow, bool frame)
      : origin(firstRow) {
    const size_t pitch = formatter.InputPitch(PackedRowBytes<Format>(formatter.codedWidth));
    const size_t secondField = formatter.SecondFieldStart(pitch, Format::kTwoBitPlane);
    walk = formatter.WalkFields(pitch, secondField, frame);
    if constexpr (Format::kTwoBitPlane) {
      // A row has half as many bytes here as in the high plane's quarter: 2 bits a sample against
      // 8, so a pitch of 1440 becomes 360.
      lowBitsWalk = formatter.WalkFields(pitch / 4, secondField, frame);
    }
    formatter.samplesPerPixel = Format::kV210 ? 1 : 2;
  }

  // Several v210 macroblocks in one call start on a word.
  SourceRows(CDCTInputFormatter& formatter, const ReadCall& call)
      : SourceRows(formatter,
                   SourceRow{static_cast<const uint8_t*>(call.source), formatter.IsChromaFirst(),
                             call.params->secondPlane,
                             call.count > 1 ? 0 : SlotOfPhase(call.params->inputBitPhase)},
                   ReadsFrame(formatter, call)) {}

  IMX_INLINE SourceRow operator[](size_t line) const {
    // Works on a copy: only the pointers move from line to line, while the component order and the
    // v210 slot are the same for all lines.
    SourceRow row = origin;
    row.samples += walk.Offset(line);
    if constexpr (Format::kTwoBitPlane) row.lowBits += lowBitsWalk.Offset(line);
    return row;
  }

 private:
  SourceRow origin;
  FieldWalk walk{};
  // Stays at its default in formats without a 2-bit plane.
  FieldWalk lowBitsWalk{};
};

// The portable reader. It goes by pairs because two pixels share one Cb and Cr, so a run must have
// an even number of pixels, or the last load takes in a pixel beyond it.
template <class Format>
struct PairReader {
  static size_t RowBytes(size_t width) { return PackedRowBytes<Format>(width); }

  PairReader(CDCTInputFormatter& formatter, const ReadCall& call, const SampleLimits& sampleLimits)
      : rows(formatter, call), limits(sampleLimits) {}

  void Read(const RowPlace& place, const BlockRow& out) const {
    const SourceRow row = rows[place.line];
    for (size_t x = 0; x < place.pixels; x += 2) {
      out.Put(x, limits.Apply<Format::kCodeBits>(Format::LoadPair(row, place.x + x)));
    }
  }

  SourceRows<Format> rows;
  SampleLimits limits;
};

// The SIMD reader. Its Read hides the inherited one and is not virtual, so it is reached only
// through this type.
template <class Format>
struct LaneReader : PairReader<Format> {
  using PairReader<Format>::PairReader;

  IMX_INLINE void Read(const RowPlace& place, const BlockRow& out) const {
    const SourceRow row = this->rows[place.line];
    // Sixteen lanes come out either way; after a short run the surplus ones stem from the zeros of
    // the copy.
    const PixelLanes codes = place.pixels == kMacroblockSize ? Format::LoadLanes(row, place.x)
                                                             : LoadShortRun(row, place);
    // The limits work at the depth of the lanes, 8 or 10 bits, where PairReader applies them at
    // the format's own code depth.
    out.Put(this->limits.template Apply<kLaneBits<Format>>(codes));
  }

 private:
  // Loads from a copy, since nothing after the last pixel may be read.
  static PixelLanes LoadShortRun(const SourceRow& row, const RowPlace& place) {
    constexpr size_t kUnitSamples = Format::kV210 ? 3 : 1;
    constexpr size_t kUnitBytes = Format::kV210 ? 4 : Format::kSampleBytes;
    const size_t first = row.firstSlot + 2 * place.x;
    // Rounds up to whole words. For v210 from slot 0 with x = 8 and 8 pixels, first is 16, or slot
    // 1 of word 5; (1 + 16 + 2) / 3 gives 6 words, copied from byte 20.
    const size_t units =
        (first % kUnitSamples + 2 * place.pixels + kUnitSamples - 1) / kUnitSamples;

    // Has room for sixteen pixels however short the run, because LoadLanes loads that many.
    std::array<uint8_t, 2 * kMacroblockSize * kUnitBytes> samples{};
    std::array<uint8_t, kMacroblockSize / 2> lowBits{};
    std::copy_n(row.samples + first / kUnitSamples * kUnitBytes, units * kUnitBytes,
                samples.data());
    if constexpr (Format::kTwoBitPlane) {
      // A byte holds the four 2-bit samples of two pixels, so 8 pixels take 4 bytes.
      std::copy_n(row.lowBits + place.x / 2, place.pixels / 2, lowBits.data());
    }
    // The copy starts at the word of the first sample, so x is 0 and only the slot within that
    // word is left to pass on.
    return Format::LoadLanes(
        {samples.data(), row.chromaFirst, lowBits.data(), first % kUnitSamples}, 0);
  }
};

}  // namespace imx
