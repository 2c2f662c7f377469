// ReadMacroblock for every raster: the checks, the padding of partial macroblocks, and which
// sixteen pixels go to which block rows. A family supplies the conversion of those sixteen pixels.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "engines/input_formatter.h"
#include "formatters/common/sample_limits.h"

namespace imx {

struct ReadCall {
  const void* source;
  int16_t* blocks;
  uint32_t count;
  const MacroblockParams_t* params;
  bool unpacksLines = false;  // for UnpackLines, which reads framePicture by its own rule
};

// Whether the macroblocks, or the lines, of a call alternate between the fields.
inline bool ReadsFrame(const CDCTInputFormatter& formatter, const ReadCall& call) {
  return call.unpacksLines ? formatter.HasFrameLines() : formatter.HasFrameMacroblocks();
}

// Which of a partial macroblock's rows inside the picture are converted; the rest is padding.
enum class PadRule {
  kUpperHalfOfFrame,  // in a frame picture, none of the lower half
  kWholePairs,        // in the lower half, only whole pairs of rows
  kEveryRow,
  // Every row too, except of 4:1:1:
  kShortSecondHalf411,  // the second sixteen pixels count as the lower half, wherever they lie,
                        // and a row without them keeps all the chroma of the first
  kHalfTheRows411,      // one row fewer for every two lower lines missing
};

struct ReaderRules {
  PadRule pad = PadRule::kUpperHalfOfFrame;
  bool anyBitDepth = true;    // otherwise see SimdBitDepth
  bool honoursOption = true;  // otherwise the level shift is always made
  bool only422 = false;
  bool rgbBlocks = false;  // twelve blocks a macroblock, which the caller fills without Run
  // The 4:1:1 layout is wideMacroblock alone, not the whole word that begins there.
  bool layoutByte411 = false;
  DF_ChromaSubSampling_t alternatingChromaCode = DF_ChromaSubSampling_t::k420Alternating;
};

// Sixteen pixels of the picture, counted from the call's first macroblock.
struct RowPlace {
  size_t line;
  size_t x;
  bool continuesRow = false;  // they follow the last sixteen, in a 4:1:1 block row or in a line
  size_t pixels = kMacroblockSize;  // the end of a line may have fewer, but an even number
};

// Where they go: eight samples each.
struct BlockRow {
  int16_t* left;
  int16_t* right;
  int16_t* cb;
  int16_t* cr;

  void Put(size_t x, PixelPair pair) const {
    int16_t* luma = (x < kBlockSize ? left : right) + x % kBlockSize;
    luma[0] = pair.y0;
    luma[1] = pair.y1;
    cb[x / 2] = pair.cb;
    cr[x / 2] = pair.cr;
  }

  IMX_INLINE void Put(const PixelLanes& samples) const {
    Store(left, samples.left);
    Store(right, samples.right);
    Store(cb, samples.cb);
    Store(cr, samples.cr);
  }
};

// What stands in the way of any call, if anything: a formatter that is not set up, or a null
// pointer.
int32_t CheckCall(const CDCTInputFormatter& formatter, const ReadCall& call);

// What stands in the way of any read from the raster, if anything: the call, then the raster's
// field order, then (if any bit depth is to be served) the depth of the samples.
int32_t CheckSource(const CDCTInputFormatter& formatter, const ReadCall& call, bool anyBitDepth);
int32_t CheckSourceLayout(const CDCTInputFormatter& formatter, bool anyBitDepth);

// The same for a read into YCbCr blocks.
int32_t CheckRead(const CDCTInputFormatter& formatter, const ReadCall& call,
                  const ReaderRules& rules);

// The walk of a call that has passed CheckRead.
class MacroblockWalk {
 public:
  // Pads the blocks if the macroblocks are partial.
  MacroblockWalk(const CDCTInputFormatter& formatter, const ReadCall& readCall,
                 const ReaderRules& rules)
      : format(formatter),
        call(readCall),
        limits(SampleLimits::Of(
            formatter, rules.anyBitDepth ? formatter.bitDepth : SimdBitDepth(formatter.bitDepth),
            !rules.honoursOption || readCall.params->option == 0)),
        rgbBlocks(rules.rgbBlocks),
        square411(IsSquare411(*readCall.params, rules.layoutByte411)) {
    if (call.params->mode != 0 && format.lineOffset != 0) Pad(rules.pad);
  }

  const SampleLimits& Limits() const { return limits; }
  size_t Rows(size_t half) const { return rows[half]; }

  template <class RowReader>
  void Run(RowReader& reader) const {
    for (size_t k = 0; k < call.count; ++k) {
      int16_t* blocks = call.blocks + k * SlotEntries();
      switch (format.sourceFormat) {
        case DF_ChromaSubSampling_t::k422: Read422(reader, k * kMacroblockSize, blocks); break;
        case DF_ChromaSubSampling_t::k411: Read411(reader, k, blocks); break;
        default: Read420(reader, k * kMacroblockSize, blocks); break;
      }
    }
  }

 private:
  using ChromaSamples = std::array<int16_t, kBlockSize>;

  // The whole word that begins at wideMacroblock has twoBitPlane as its second byte; the rest of it
  // is padding, which no caller can set.
  static bool IsSquare411(const MacroblockParams_t& params, bool layoutByte) {
    return params.wideMacroblock != 0 || (!layoutByte && params.twoBitPlane != 0);
  }

  void Pad(PadRule rule);

  size_t SlotEntries() const {
    if (rgbBlocks) return kRgbMacroblockEntries;
    if (format.sourceFormat != DF_ChromaSubSampling_t::k422) return 6 * kBlockEntries;
    return format.HasFourBlocks() ? 4 * kBlockEntries : kMacroblockEntries;
  }

  // A six-block macroblock has its luma first, then its chroma in the block order's sequence.
  BlockRow SixBlockRow(int16_t* blocks, size_t half, size_t lumaRow, size_t chromaRow) const {
    const bool cbFirst = format.blockOffsets[kCb0] < format.blockOffsets[kCr0];
    int16_t* luma = blocks + 2 * half * kBlockEntries + lumaRow * kBlockSize;
    int16_t* chroma = blocks + 4 * kBlockEntries + chromaRow * kBlockSize;
    return {luma, luma + kBlockEntries, chroma + (cbFirst ? 0 : kBlockEntries),
            chroma + (cbFirst ? kBlockEntries : 0)};
  }

  template <class RowReader>
  void Read422(RowReader& reader, size_t x, int16_t* blocks) const {
    for (size_t half = 0; half < (format.HasFourBlocks() ? 1 : 2); ++half) {
      const auto block = [&](BlockRole upper, BlockRole lower) {
        return blocks + format.BlockEntry(half ? lower : upper);
      };
      const BlockRow top{block(kY0, kY2), block(kY1, kY3), block(kCb0, kCb1), block(kCr0, kCr1)};
      for (size_t row = 0; row < rows[half]; ++row) {
        const size_t entry = row * kBlockSize;
        reader.Read({half * kBlockSize + row, x},
                    {top.left + entry, top.right + entry, top.cb + entry, top.cr + entry});
      }
    }
  }

  // Lines 0 1, 4 5, ... give the Cr rows and lines 2 3, 6 7, ... the Cb rows.
  template <class RowReader>
  void Read420(RowReader& reader, size_t x, int16_t* blocks) const {
    ChromaSamples dropped;
    for (size_t line = 0; line < rows[0] + rows[1]; ++line) {
      BlockRow out =
          SixBlockRow(blocks, line / kBlockSize, line % kBlockSize, line / 4 * 2 + line % 2);
      (line % 4 < 2 ? out.cb : out.cr) = dropped.data();
      reader.Read({line, x}, out);
    }
  }

  // The second sixteen pixels of a block row lie beside the first, or eight lines below them.
  template <class RowReader>
  void Read411(RowReader& reader, size_t k, int16_t* blocks) const {
    const size_t x = k * (square411 ? 1 : 2) * kMacroblockSize;
    ChromaSamples cb, cr;
    for (size_t row = 0; row < rows[0]; ++row) {
      const bool whole = row < secondHalfRows411;
      for (size_t half = 0; half < (whole ? 2 : 1); ++half) {
        const RowPlace place = square411 ? RowPlace{row + half * kBlockSize, x, half == 1}
                                         : RowPlace{row, x + half * kMacroblockSize, half == 1};
        const BlockRow out = SixBlockRow(blocks, half, row, row);
        reader.Read(place, {out.left, out.right, cb.data(), cr.data()});
        if (!whole && loneHalfKeepsItsChroma411) {
          std::ranges::copy(cb, out.cb);
          std::ranges::copy(cr, out.cr);
        } else {
          for (size_t i = 0; i < 4; ++i) {
            out.cb[4 * half + i] = cb[2 * i];
            out.cr[4 * half + i] = cr[2 * i];
          }
        }
      }
    }
  }

  const CDCTInputFormatter& format;
  const ReadCall& call;
  SampleLimits limits;
  bool rgbBlocks;
  bool square411;  // the second sixteen pixels of a 4:1:1 block row lie below the first
  std::array<size_t, 2> rows{kBlockSize, kBlockSize};  // to convert, in the upper and lower half
  size_t secondHalfRows411 = kBlockSize;  // the 4:1:1 rows that get their second sixteen pixels
  bool loneHalfKeepsItsChroma411 = false;
};

// A RowReader is built from (formatter, call, limits) and has Read(RowPlace, BlockRow).
template <class RowReader>
int32_t ReadMacroblocks(CDCTInputFormatter& formatter, const ReadCall& call,
                        const ReaderRules& rules) {
  if (const int32_t result = CheckRead(formatter, call, rules)) return result;
  const MacroblockWalk walk(formatter, call, rules);
  RowReader reader(formatter, call, walk.Limits());
  walk.Run(reader);
  return status::kOk;
}

}  // namespace imx
