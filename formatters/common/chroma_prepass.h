// Widens the 4:1:1 or 4:2:0 chroma of a decoded macroblock to the 4:2:2 that the writers read.
#pragma once

#include <cstdint>

#include "formatters/common/macroblock_writer.h"

namespace imx {

// How a writer forms the mean of two samples. A sample that is copied is its mean with itself.
enum class ChromaMean {
  kTruncated,  // rounded down to a whole 8-bit level, and limited to 0..255
  kRounded,    // (a + b + 1) >> 1, then cut to a whole level
  kExact,      // (a + b + 1) >> 1
  kLevels,     // the two whole levels' mean, rounded up
};

// Where the rows of the second component, Cb, sit in full-size 4:2:0 chroma: half a source row of
// its field below those of Cr, or level with them.
enum class FullSizeCb { kBelowCr, kWithCr };

// Where 4:2:0 chroma of half and quarter size is found.
enum class Reduced420 {
  kOwnBlocks,  // each component in its upper block, widened into that block and the next
  // At half size Cr and then Cb in the first two chroma slots, as a six-block macroblock holds
  // them. At quarter size Cr stands, and each Cb block is mixed from its own two lines.
  kSixBlocks,
};

// What differs from writer to writer.
struct ChromaPrepass {
  // A mean alone describes the pre-pass of most writers.
  constexpr ChromaPrepass(ChromaMean fullSizeMean)
      : mean(fullSizeMean), reducedMean(fullSizeMean) {}

  ChromaMean mean;
  ChromaMean reducedMean;  // at half and quarter size
  FullSizeCb fullSizeCb = FullSizeCb::kBelowCr;
  Reduced420 reduced420 = Reduced420::kOwnBlocks;
  // At full size block rows i and i + 4 hold the left and the right half of source row i,
  // followed by those of row 7 - i.
  bool foldedAtFullSize = false;
  Sizes sizesOf411 = Sizes::kAll;  // elsewhere 4:1:1 blocks are written as they stand
};

inline bool NeedsChromaPrepass(const Formatter& format) {
  return format.sourceFormat == DF_ChromaSubSampling_t::k411 ||
         format.sourceFormat == DF_ChromaSubSampling_t::k420Alternating;
}

// Rewrites the call's first macroblock, if NeedsChromaPrepass, whatever the count: 0 too. Each
// component spreads into the block after it, so any order but BlockOrderCode::kCrThenCb gives
// status::kNotSupported.
int32_t RunChromaPrepass(const Formatter& format, const WriteCall& call,
                         const ChromaPrepass& rules);

}  // namespace imx
