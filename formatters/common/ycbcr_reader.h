// The row readers that turn any YCbCr raster format into block samples; see ReadMacroblocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formatters/common/macroblock_reader.h"
#include "formatters/common/ycbcr_raster.h"

namespace imx {

// The rows of a raster that holds both fields, from one place on.
template <class Format>
class SourceRows {
 public:
  SourceRows(CDCTInputFormatter& formatter, const SourceRow& firstRow) : origin(firstRow) {
    const size_t pitch =
        formatter.rowBytes != 0 ? formatter.rowBytes : PackedRowBytes<Format>(formatter.codedWidth);
    const size_t fieldRowBytes = Format::kTwoBitPlane ? pitch + pitch / 4 : pitch;
    walk = *formatter.WalkFields(pitch, fieldRowBytes);
    if constexpr (Format::kTwoBitPlane)
      lowBitsWalk = *formatter.WalkFields(pitch / 4, fieldRowBytes);
    formatter.samplesPerPixel = Format::kV210 ? 1 : 2;
  }

  // Several v210 macroblocks in one call start on a word.
  SourceRows(CDCTInputFormatter& formatter, const ReadCall& call)
      : SourceRows(formatter,
                   SourceRow{static_cast<const uint8_t*>(call.source), formatter.IsChromaFirst(),
                             call.params->secondPlane,
                             call.count > 1 ? 0 : SlotOfPhase(call.params->inputBitPhase)}) {}

  IMX_INLINE SourceRow operator[](size_t line) const {
    SourceRow row = origin;
    row.samples += walk.Offset(line);
    if constexpr (Format::kTwoBitPlane) row.lowBits += lowBitsWalk.Offset(line);
    return row;
  }

 private:
  SourceRow origin;
  FieldWalk walk{};
  FieldWalk lowBitsWalk{};
};

template <class Format>
struct PairReader {
  PairReader(CDCTInputFormatter& formatter, const ReadCall& call, const SampleLimits& sampleLimits)
      : rows(formatter, call), limits(sampleLimits) {}

  void Read(const RowPlace& place, const BlockRow& out) const {
    const SourceRow row = rows[place.line];
    for (size_t x = 0; x < kMacroblockSize; x += 2) {
      const PixelPair pair = limits.Apply<Format::kCodeBits>(Format::LoadPair(row, place.x + x));
      int16_t* luma = (x < kBlockSize ? out.left : out.right) + x % kBlockSize;
      luma[0] = pair.y0;
      luma[1] = pair.y1;
      out.cb[x / 2] = pair.cb;
      out.cr[x / 2] = pair.cr;
    }
  }

  SourceRows<Format> rows;
  SampleLimits limits;
};

template <class Format>
struct LaneReader : PairReader<Format> {
  using PairReader<Format>::PairReader;

  IMX_INLINE void Read(const RowPlace& place, const BlockRow& out) const {
    const PixelLanes codes = Format::LoadLanes(this->rows[place.line], place.x);
    const PixelLanes samples = this->limits.template Apply<kLaneBits<Format>>(codes);
    Store(out.left, samples.left);
    Store(out.right, samples.right);
    Store(out.cb, samples.cb);
    Store(out.cr, samples.cr);
  }
};

}  // namespace imx
