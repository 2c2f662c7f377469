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
};

inline bool NeedsChromaPrepass(const Formatter& format) {
  return format.sourceFormat == DF_ChromaSubSampling_t::k411 ||
         format.sourceFormat == DF_ChromaSubSampling_t::k420Alternating;
}

// Rewrites the call's first macroblock, if NeedsChromaPrepass. Each component spreads into the
// block after it, so any order but BlockOrderCode::kCrThenCb gives status::kNotSupported.
int32_t RunChromaPrepass(const Formatter& format, const WriteCall& call, ChromaMean mean);

}  // namespace imx
