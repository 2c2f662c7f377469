// The two forms in which the engine, its formatters and its DCT engines exist.
#pragma once

#include "engines/cpu_features.h"

namespace imx {

// The two round differently in places, so their frames and pictures are alike but not equal.
enum class CodePath { kPortable, kSimd };

inline CodePath BestCodePath() {
  const bool simd = DetectCpuFeatures() || (CpuHasMMX && CpuHasAmdMmxExt);
  return simd ? CodePath::kSimd : CodePath::kPortable;
}

}  // namespace imx
