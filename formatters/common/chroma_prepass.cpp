/*
 * Widens the chroma of one macroblock in place, so that each component fills an upper and a lower
 * block. RunChromaPrepass picks the steps; each Component copies its source samples on
 * construction, and the Widen functions overwrite the blocks from that copy, guided by lists of
 * the rows or columns to average. Construction must therefore follow Unfold and precede anything
 * that spreads over the source.
 */
#include "formatters/common/chroma_prepass.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace imx {
namespace {

// Samples are 8-bit levels times 64: level 128 is stored as 8192.
constexpr int kFractionBits = 6;

// Level i, limited to 0..255, at index kClipOrigin + i.
constexpr int kClipOrigin = 1024;
// Two int16_t values summed and shifted right by 7 lie in -512..511, so Mean stays within the
// table without a bounds check.
constexpr auto ClipToByteTable = [] {
  std::array<uint8_t, 2 * kClipOrigin> table{};
  for (int i = 0; i < 2 * kClipOrigin; ++i) table[i] = std::clamp(i - kClipOrigin, 0, 255);
  return table;
}();

// The two source rows or columns whose mean is wanted.
struct Taps {
  // Implicit, so a bare 2 in a TapList means row 2 averaged with itself, which still goes through
  // the rounding of Mean.
  constexpr Taps(int only) : a(only), b(only) {}
  constexpr Taps(int first, int second) : a(first), b(second) {}
  int a;
  int b;
};
using TapList = std::initializer_list<Taps>;

// One chroma component: its upper block and the lower block after it, widened from a copy of the
// upper block or of another block.
class Component {
 public:
  Component(uint16_t* upperBlock, ChromaMean rule) : Component(upperBlock, upperBlock, rule) {}
  Component(uint16_t* upperBlock, const uint16_t* sourceBlock, ChromaMean rule)
      : blocks(upperBlock), mean(rule) {
    std::copy_n(sourceBlock, kBlockEntries, source.begin());
  }

  // Also cuts entries that a later Spread does not reach. The source copy stays uncut.
  void CutToLevels() const {
    std::transform(blocks, blocks + 2 * kBlockEntries, blocks,
                   [this](uint16_t v) { return Mean(v, v); });
  }

  void SpreadRows(int width, TapList upper, TapList lower) const {
    Spread(upper, blocks, width, 1, width);
    Spread(lower, blocks + kBlockEntries, width, 1, width);
  }

  void SpreadColumns(TapList upper, TapList lower) const {
    Spread(upper, blocks, 1, kBlockSize, kBlockSize);
    Spread(lower, blocks + kBlockEntries, 1, kBlockSize, kBlockSize);
  }

 private:
  // For 320 and 384, levels 5 and 6, kTruncated and kRounded give 320, kExact 352 and kLevels 384.
  // Only kTruncated reads the words as signed, so 0xFFC0 counts as -64 and ends at level 0.
  uint16_t Mean(uint16_t a, uint16_t b) const {
    if (mean == ChromaMean::kTruncated) {
      const int level = (static_cast<int16_t>(a) + static_cast<int16_t>(b)) >> (kFractionBits + 1);
      return ClipToByteTable[kClipOrigin + level] << kFractionBits;
    }
    if (mean == ChromaMean::kLevels) {
      return ((a >> kFractionBits) + (b >> kFractionBits) + 1) >> 1 << kFractionBits;
    }
    const int rounded = (a + b + 1) >> 1;
    return mean == ChromaMean::kExact ? rounded : rounded >> kFractionBits << kFractionBits;
  }

  // Lines of `length` samples `along` entries apart, each line `across` entries after the last.
  void Spread(TapList lines, uint16_t* out, int across, int along, int length) const {
    for (const Taps& taps : lines) {
      for (int i = 0; i < length * along; i += along) {
        out[i] = Mean(source[taps.a * across + i], source[taps.b * across + i]);
      }
      out += across;
    }
  }

  uint16_t* blocks;
  ChromaMean mean;
  std::array<uint16_t, kBlockEntries> source;
};

// At full size source columns 0 to 3 fill the upper block and 4 to 7 the lower, each copied and
// then averaged with its right neighbour. Column 7 has none and is repeated, as is column 3 unless
// acrossSeam. Smaller sizes mix nothing: even source rows go to the upper block, odd ones to the
// lower.
void Widen411(const Component& component, DF_Resolution_t size, bool acrossSeam) {
  if (size == DF_Resolution_t::kFull) {
    component.SpreadColumns({0, {0, 1}, 1, {1, 2}, 2, {2, 3}, 3, {3, acrossSeam ? 4 : 3}},
                            {4, {4, 5}, 5, {5, 6}, 6, {6, 7}, 7, 7});
    return;
  }
  component.CutToLevels();
  if (size == DF_Resolution_t::kHalf) {
    component.SpreadRows(4, {0, 2, 4, 6, 8}, {1, 3, 5, 7});
  } else {
    component.SpreadRows(2, {0, 2}, {1, 3});
  }
}

// Source row r lands on output row 2r for Cr and 2r + 1 for Cb, with means between. At the ends
// the nearest row repeats.
void WidenHalfSize420(const Component& cr, const Component& cb) {
  cr.SpreadRows(4, {0, {0, 1}, 1, {1, 2}}, {2, {2, 3}, 3, 3});
  cb.SpreadRows(4, {0, 0, {0, 1}, 1}, {{1, 2}, 2, {2, 3}, 3});
}

// Cr was taken from the first pair of every four lines and Cb, unless `cbRows` says otherwise, from
// the second. At full size the rows alternate between the fields, and only rows of one field are
// mixed.
void Widen420(const Component& cr, const Component& cb, DF_Resolution_t size, FullSizeCb cbRows) {
  if (size == DF_Resolution_t::kFull) {
    const TapList crUpper{0, 1, {0, 2}, {1, 3}, 2, 3, {2, 4}, {3, 5}};
    const TapList crLower{4, 5, {4, 6}, {5, 7}, 6, 7, 6, 7};
    cr.SpreadRows(8, crUpper, crLower);
    if (cbRows == FullSizeCb::kWithCr) {
      cb.SpreadRows(8, crUpper, crLower);
    } else {
      // The Cr pattern two output rows lower: source row 2 is copied to row 4 there and to row 6
      // here.
      cb.SpreadRows(8, {0, 1, 0, 1, {0, 2}, {1, 3}, 2, 3},
                    {{2, 4}, {3, 5}, 4, 5, {4, 6}, {5, 7}, 6, 7});
    }
  } else if (size == DF_Resolution_t::kHalf) {
    WidenHalfSize420(cr, cb);
  } else {
    cr.SpreadRows(2, {0, 1}, {2, 3});
    cb.SpreadRows(2, {0, {0, 1}, {1, 2}, {2, 3}}, {{1, 2}, {2, 3}});
  }
}

void WidenSixBlock420(uint16_t* crBlocks, uint16_t* cbBlocks, DF_Resolution_t size,
                      ChromaMean mean) {
  if (size == DF_Resolution_t::kHalf) {
    const Component cb(cbBlocks, crBlocks + kBlockEntries, mean);  // before Cr spreads over it
    WidenHalfSize420(Component(crBlocks, mean), cb);
    return;
  }
  // The empty lower lists write nothing, which keeps the second call from running past its own
  // block.
  Component(cbBlocks, mean).SpreadRows(2, {{0, 1}, 1}, {});
  Component(cbBlocks + kBlockEntries, mean).SpreadRows(2, {{0, 1}, {0, 1}}, {});
}

// Puts the source rows of a folded block in their order.
void Unfold(uint16_t* block) {
  // For i = 1, row 1 is built from entries 8..11 and 40..43, and row 6 from 12..15 and 44..47.
  constexpr int kHalf = kBlockSize / 2;
  std::array<uint16_t, kBlockEntries> folded;
  std::copy_n(block, kBlockEntries, folded.begin());
  for (int i = 0; i < kHalf; ++i) {
    const uint16_t* upper = &folded[kBlockSize * i];
    const uint16_t* lower = &folded[kBlockSize * (i + kHalf)];
    uint16_t* row = block + kBlockSize * i;
    uint16_t* mirrored = block + kBlockSize * (kBlockSize - 1 - i);
    std::copy_n(upper, kHalf, row);
    std::copy_n(lower, kHalf, row + kHalf);
    std::copy_n(upper + kHalf, kHalf, mirrored);
    std::copy_n(lower + kHalf, kHalf, mirrored + kHalf);
  }
}

}  // namespace

int32_t RunChromaPrepass(const Formatter& format, const WriteCall& call,
                         const ChromaPrepass& rules) {
  if (!NeedsChromaPrepass(format)) return status::kOk;
  const bool fullSize = format.resolution == DF_Resolution_t::kFull;
  const bool is411 = format.sourceFormat == DF_ChromaSubSampling_t::k411;
  // This exit precedes the order check, so 4:1:1 blocks left as they stand succeed in any block
  // order.
  if (is411 && !fullSize && rules.sizesOf411 == Sizes::kFullOnly) return status::kOk;
  if (format.blockOrder != BlockOrderCode::kCrThenCb) return status::kNotSupported;

  uint16_t* const crBlocks = call.blocks + format.BlockEntry(kCr0);
  uint16_t* const cbBlocks = call.blocks + format.BlockEntry(kCb0);
  if (fullSize && rules.foldedAtFullSize) {
    Unfold(crBlocks);
    Unfold(cbBlocks);
  }
  const ChromaMean mean = fullSize ? rules.mean : rules.reducedMean;
  if (is411) {
    Widen411(Component(crBlocks, mean), format.resolution, call.params->option == 0);
    Widen411(Component(cbBlocks, mean), format.resolution, call.params->option == 0);
  } else if (!fullSize && rules.reduced420 == Reduced420::kSixBlocks) {
    WidenSixBlock420(crBlocks, cbBlocks, format.resolution, mean);
  } else {
    Widen420(Component(crBlocks, mean), Component(cbBlocks, mean), format.resolution,
             rules.fullSizeCb);
  }
  return status::kOk;
}

}  // namespace imx
